// Renders the registration, password-recovery and profile-completion pages, with the errors of an
// empty form, in both languages, both themes and both widths to PNG files under
// build/<dir>/screenshots/auth, for a person to look at.
#include "app_frame.h"
#include "auth_fixture.h"
#include "features/auth/complete_profile_screen.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/register_screen.h"
#include "ui_setup.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAccountGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    void pages_data() { AuthUiSetup::addPageRows(); }

    void pages()
    {
        QFETCH(QString, locale);
        QFETCH(QString, theme);
        QFETCH(QSize, size);
        const QString suffix = QString::fromUtf8(QTest::currentDataTag());
        AuthFixture f({.locale = locale, .theme = theme, .size = size});
        QTRY_COMPARE(f.router()->path(), u"/login"_s);

        f.router()->push(u"/register"_s);
        QTRY_VERIFY(f.page<RegisterScreen>(u"RegisterScreen"_s));
        auto *registration = f.page<RegisterScreen>(u"RegisterScreen"_s);
        registration->submit();
        QTest::qWait(50);
        QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"register-errors-"_s + suffix));
        f.router()->pop();

        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        f.router()->push(u"/forgot"_s);
        QTRY_VERIFY(f.page<ForgotPasswordScreen>(u"ForgotPasswordScreen"_s));
        f.page<ForgotPasswordScreen>(u"ForgotPasswordScreen"_s)->send();
        QTest::qWait(50);
        QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"forgot-errors-"_s + suffix));
        f.router()->pop();

        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        // An account saved in the row's language and theme, so the page keeps them at sign-in.
        f.server.on("POST", u"/auth/login"_s, AuthFixture::signedIn(false, locale, theme));
        QCoro::waitFor(f.session()->login(u"lina@clinic.test"_s, u"pw"_s, std::nullopt));
        QTRY_VERIFY(f.page<CompleteProfileScreen>(u"CompleteProfileScreen"_s));
        f.page<CompleteProfileScreen>(u"CompleteProfileScreen"_s)->submit();
        QTest::qWait(AppFrame::themeFadeMs + 100); // past any fade of the sign-in's look
        QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"complete-profile-errors-"_s + suffix));
    }
};

QTEST_MAIN(TestAccountGallery)
#include "tst_account_gallery.moc"
