// Renders the splash, the update page and the sign-in page in both languages, both themes and
// both widths to PNG files under build/<dir>/screenshots/auth, for a person to look at.
#include "auth_fixture.h"
#include "core/widgets/app_field.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/phone_field.h"
#include "features/auth/force_update_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/splash_screen.h"
#include "ui_setup.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAuthGallery final : public QObject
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
        {
            AuthFixture f({.locale = locale, .theme = theme, .size = size});
            QTRY_COMPARE(f.router()->path(), u"/login"_s);
            auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
            QVERIFY(login);
            QCOMPARE(login->isWide(), size.width() > 960);
            QTest::qWait(50);
            QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"login-"_s + suffix));
            // Typed into, the password focused: the labels float on the dark pane.
            login->identifier()->emailField()->setText(u"lina@clinic.test"_s);
            login->passwordField()->setText(u"secret-pass"_s);
            login->passwordField()->focusEditor();
            QTest::qWait(50);
            QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"login-typed-"_s + suffix));
            login->identifier()->emailField()->setText(QString());
            login->passwordField()->setText(QString());
            // The same page in telephone mode, with an error under the number.
            login->identifier()->setPhoneMode(true);
            login->submit();
            QTest::qWait(50);
            QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"login-phone-"_s + suffix));
            // The country sheet over it, searched for "9".
            login->identifier()->phoneField()->pickCountry();
            QTest::qWait(50);
            auto *sheet = f.app->findChild<CountrySheet *>();
            QVERIFY(sheet);
            sheet->searchBox()->setText(u"9"_s);
            QTest::qWait(50);
            QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"country-sheet-"_s + suffix));
            sheet->reject();
        }
        {
            AuthFixture f({.locale = locale,
                           .theme = theme,
                           .settings = {{u"app_version"_s, u"1.4.0"_s},
                                        {u"app_update_url"_s, u"https://quillara.test/get"_s}},
                           .size = size});
            QTRY_COMPARE(f.router()->path(), u"/update"_s);
            QTest::qWait(50);
            QVERIFY(AuthUiSetup::saveShot(f.app.get(), u"update-"_s + suffix));
        }
        if (theme == u"light") {
            SplashScreen splash;
            splash.setLayoutDirection(locale == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
            splash.resize(size);
            splash.show();
            QTest::qWait(20);
            QVERIFY(AuthUiSetup::saveShot(&splash, u"splash-"_s + suffix));
        }
    }
};

QTEST_MAIN(TestAuthGallery)
#include "tst_auth_gallery.moc"
