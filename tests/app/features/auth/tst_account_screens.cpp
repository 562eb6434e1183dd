// The registration, password-recovery and profile-completion pages, met through the router of the
// program over the scripted loopback server.
#include "auth_fixture.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_title_bar.h"
#include "core/widgets/phone_field.h"
#include "features/auth/account_fields.h"
#include "features/auth/complete_profile_screen.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/register_screen.h"
#include "features/common/account_forms.h"
#include "ui_setup.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// Counts the recorded requests to path, whatever their method, so 0 shows that a refused form sent
// nothing.
qsizetype requestsTo(const LoopbackHttpServer &server, const QString &path)
{
    return std::count_if(server.requests().cbegin(),
                         server.requests().cend(),
                         [&path](const RecordedRequest &r) { return r.path == path; });
}

// Walks the recorded requests from the newest back and returns a copy of the first one to path, or
// nullopt if none went there.
std::optional<RecordedRequest> lastTo(const LoopbackHttpServer &server, const QString &path)
{
    for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it) {
        if (it->path == path)
            return *it;
    }
    return std::nullopt;
}

// The sign-in page first, as a user comes, then the page pushed over it.
template<class Page>
Page *open(AuthFixture &f, const QString &path, const QString &name)
{
    // Both waits use qWaitFor's default timeout; if either runs out the result is nullptr, which
    // each caller's QVERIFY(page) turns into a failure.
    if (!QTest::qWaitFor([&f] { return f.router()->path() == u"/login"; }))
        return nullptr;
    f.router()->push(path);
    Page *page = nullptr;
    // The lambda stores each lookup in page, so the pointer found on the last poll is the one
    // returned.
    return QTest::qWaitFor([&] { return (page = f.page<Page>(name)) != nullptr; }) ? page : nullptr;
}

// Fills each field with a value the form accepts; the name and e-mail carry blanks at both ends,
// which the sent body shows trimmed, and the phone holds only the national digits.
void fillValid(RegisterScreen *page)
{
    page->nameField()->setText(u" Dr. Samir "_s);
    page->phoneController()->setText(u"944123456"_s);
    page->emailField()->setText(u" samir@clinic.test "_s);
    page->clinicField()->setText(u"Samir Dental"_s);
    page->passwordField()->setText(u"pass-word"_s);
    page->confirmField()->setText(u"pass-word"_s);
}

// Runs the event loop for 300 ms so work queued by the test is handled before the fixture is
// destroyed.
void settle()
{
    QTest::qWait(300);
}

// How much of a field's label is drawn in the left and the right half of its text area, as the
// window shows it (the wide page's card draws its content through a shadow).
std::pair<int, int> inkByHalf(QWidget *window, const QLineEdit *editor)
{
    // The whole window is grabbed, not the editor alone, so the label is measured as it is drawn
    // on screen.
    const QImage shot = window->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QRect area(editor->mapTo(window, QPoint(0, 0)), editor->size());
    // The background sample is taken 2 device pixels in from the text area's top-right corner.
    const QRgb background = shot.pixel(int(area.right() * ratio) - 2, int(area.top() * ratio) + 2);
    int left = 0;
    int right = 0;
    // The loops walk logical pixels and read one device pixel for each, scaled by the image's
    // device pixel ratio.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = shot.pixel(int(x * ratio), int(y * ratio));
            // A pixel whose grey level differs from the sample by more than 60 counts as ink,
            // tallied left or right of the area's horizontal centre.
            if (qAbs(qGray(pixel) - qGray(background)) > 60)
                (x < area.center().x() ? left : right) += 1;
        }
    }
    return {left, right};
}

} // namespace

// Each test builds its own AuthFixture, so every case starts with a new window, router, session
// and loopback server.
class TestAccountScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Turns off Qt's general UI effects for the whole run, then runs AuthUiSetup::setUp before any
    // fixture is built.
    void initTestCase()
    {
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    void registrationSendsTheFormInOrder()
    {
        AuthFixture f;
        auto *page = open<RegisterScreen>(f, u"/register"_s, u"RegisterScreen"_s);
        QVERIFY(page);
        // The reply is scripted before the click, so the request is answered with the signed-in
        // payload.
        f.server.on("POST", u"/auth/register"_s, AuthFixture::signedIn());
        fillValid(page);
        page->birthDate()->setDate(QDate(1985, 6, 1));
        QTest::mouseClick(page->gender()->button(u"female"_s), Qt::LeftButton);
        QTest::mouseClick(page->registerButton(), Qt::LeftButton);

        QTRY_VERIFY(lastTo(f.server, u"/auth/register"_s));
        // The body is compared byte for byte, so key order matters: name and e-mail arrive
        // trimmed, the phone gains the +963 prefix, the birth date goes as ISO text and the gender
        // as its button's name.
        QCOMPARE(lastTo(f.server, u"/auth/register"_s)->body,
                 QByteArray(R"({"name":"Dr. Samir","phone":"+963944123456",)"
                            R"("email":"samir@clinic.test","date_of_birth":"1985-06-01",)"
                            R"("gender":"female","password":"pass-word",)"
                            R"("password_confirmation":"pass-word","clinic_name":"Samir Dental"})"));
        QTRY_COMPARE(f.router()->path(), u"/home"_s);
        // The session's clinic name comes from the scripted reply, not from the form's clinic
        // field.
        QCOMPARE(f.session()->currentClinic()->name, u"Lina Dental"_s);
        settle();
    }

    // Each row spoils one field of an otherwise valid form and names the error that field must
    // show.
    void registrationChecksTheForm_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("error");
        QTest::newRow("blank name") << u"nameField"_s << u"   "_s << u"This field is required"_s;
        QTest::newRow("empty e-mail")
            << u"emailField"_s << QString() << u"This field is required"_s;
        QTest::newRow("malformed e-mail")
            << u"emailField"_s << u"samir@clinic"_s << u"Enter a valid email address"_s;
        QTest::newRow("blank clinic") << u"clinicField"_s << u" "_s << u"This field is required"_s;
        QTest::newRow("seven characters")
            << u"passwordField"_s << u"pass-wo"_s << u"Password must be at least 8 characters"_s;
        // A trailing blank makes the confirmation differ, so passwords are compared as typed,
        // without the trimming the name and e-mail get.
        QTest::newRow("confirmation with a trailing blank")
            << u"confirmField"_s << u"pass-word "_s << u"Passwords do not match"_s;
    }

    void registrationChecksTheForm()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, error);
        AuthFixture f;
        auto *page = open<RegisterScreen>(f, u"/register"_s, u"RegisterScreen"_s);
        QVERIFY(page);
        fillValid(page);
        // findChild matches objectName, so the field column must hold the field's object name.
        auto *target = page->findChild<AppField *>(field);
        QVERIFY(target);
        target->setText(value);
        // The confirmation gets the same short password, so only the length error is shown.
        if (field == u"passwordField")
            page->confirmField()->setText(value);
        page->submit();
        QCOMPARE(target->errorText(), error);
        // The refusal is synchronous: the page is not busy, and after 50 ms no request has been
        // sent.
        QVERIFY(!page->isBusy());
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, u"/auth/register"_s), 0);
    }

    void telephoneIsRequired()
    {
        AuthFixture f;
        auto *page = open<RegisterScreen>(f, u"/register"_s, u"RegisterScreen"_s);
        QVERIFY(page);
        fillValid(page);
        page->phoneController()->setText(QString());
        page->submit();
        QVERIFY(page->phoneField()->hasError());
        QCOMPARE(requestsTo(f.server, u"/auth/register"_s), 0);
    }

    void birthDatePickerEndsYesterday()
    {
        AuthFixture f;
        auto *page = open<RegisterScreen>(f, u"/register"_s, u"RegisterScreen"_s);
        QVERIFY(page);
        QTest::mouseClick(page->birthDate()->field()->lineEdit(), Qt::LeftButton);
        DatePickerPanel *panel = nullptr;
        QTRY_VERIFY((panel = f.app->findChild<DatePickerPanel *>()) != nullptr);
        // The last selectable date is yesterday, counted from the current local date and time.
        QCOMPARE(panel->bounds().last, QDateTime::currentDateTime().addDays(-1).date());
        // Cancelling keeps the field empty; choosing shows the date in the wire form.
        ModalDialog::topmost(f.app.get())->reject();
        QTest::qWait(20);
        QVERIFY(!page->birthDate()->date());
        QCOMPARE(page->birthDate()->field()->text(), QString());
        page->birthDate()->pick();
        QTRY_VERIFY((panel = f.app->findChild<DatePickerPanel *>()) != nullptr);
        panel->setSelectedDate(QDate(1990, 4, 2));
        // activated is emitted directly after setting the selection, in place of a click on a day.
        Q_EMIT panel->activated(QDate(1990, 4, 2));
        QTRY_COMPARE(page->birthDate()->field()->text(), u"1990-04-02"_s);
    }

    void wideLoginReplacesThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("offered");
        QTest::newRow("wide") << QSize(1280, 800) << true;
        QTest::newRow("narrow") << QSize(520, 860) << false;
    }

    void wideLoginReplacesThePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, offered);
        AuthFixture f({.size = size});
        auto *page = open<RegisterScreen>(f, u"/register"_s, u"RegisterScreen"_s);
        QVERIFY(page);
        // A wide page shows a sign-in button and no title bar; a narrow page has a title bar and
        // no button.
        QCOMPARE(page->isWide(), offered);
        QCOMPARE(page->loginButton()->isVisible(), offered);
        QCOMPARE(page->titleBar() != nullptr, !offered);
        // The page was pushed over the sign-in page, so the router can pop back to it.
        QVERIFY(f.router()->canPop());
        if (!offered) {
            // Narrow, the title bar's arrow goes back to the sign-in page.
            QTest::mouseClick(page->titleBar()->backButton(), Qt::LeftButton);
            QTRY_COMPARE(f.router()->path(), u"/login"_s);
            return;
        }
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        // Replaced, not gone back to: nothing is left under the sign-in page.
        QVERIFY(!f.router()->canPop());
    }

    // Registration and password recovery are left as the shell's pages are: Alt+Left, Esc,
    // Backspace outside a text field and the mouse's back button lead back to the sign-in page.
    void pushedPagesGoBack_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("how");
        for (const QString &path : {u"/register"_s, u"/forgot"_s}) {
            for (const QString &how : {u"alt+left"_s, u"esc"_s, u"backspace"_s, u"mouse back"_s}) {
                QTest::addRow("%s, %s", qPrintable(path), qPrintable(how)) << path << how;
            }
        }
    }

    void pushedPagesGoBack()
    {
        QFETCH(QString, path);
        QFETCH(QString, how);
        AuthFixture f;
        // The static_cast gives both branches of the conditional the type QWidget *.
        QWidget *page = path == u"/register"
                            ? static_cast<QWidget *>(
                                open<RegisterScreen>(f, path, u"RegisterScreen"_s))
                            : open<ForgotPasswordScreen>(f, path, u"ForgotPasswordScreen"_s);
        QVERIFY(page);
        // Backspace in a text field edits it and stays.
        QLineEdit *field = nullptr;
        // Takes the first visible, editable line edit in findChildren's order.
        for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
            if (!field && edit->isVisible() && !edit->isReadOnly())
                field = edit;
        }
        QVERIFY(field);
        field->setFocus();
        QTest::keyClicks(field, u"ab"_s);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), u"a"_s);
        QCOMPARE(f.router()->path(), path);

        // Anywhere else on the page, the back keys go back.
        page->setFocus();
        // The key must reach the page itself, not a text field, so the test waits until focus has
        // moved.
        QTRY_COMPARE(QApplication::focusWidget(), page);
        if (how == u"alt+left")
            QTest::keyClick(page, Qt::Key_Left, Qt::AltModifier);
        else if (how == u"esc")
            QTest::keyClick(page, Qt::Key_Escape);
        else if (how == u"backspace")
            QTest::keyClick(page, Qt::Key_Backspace);
        else
            QTest::mouseClick(page, Qt::BackButton, {}, QPoint(10, 10));
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        settle();
    }

    void recoveryConfirmsTheSameWay_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The e-mail is sent trimmed and the reply is the same for an unknown one; a telephone
        // with a leading 0 is sent under "phone" as +963944123456.
        QTest::newRow("known e-mail, trimmed")
            << u"  lina@clinic.test "_s << 200 << QByteArray(R"({"email":"lina@clinic.test"})");
        QTest::newRow("unknown e-mail")
            << u"nobody@clinic.test"_s << 200 << QByteArray(R"({"email":"nobody@clinic.test"})");
        QTest::newRow("telephone: no e-mail key")
            << u"0944123456"_s << 200 << QByteArray(R"({"phone":"+963944123456"})");
    }

    void recoveryConfirmsTheSameWay()
    {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        AuthFixture f;
        auto *page = open<ForgotPasswordScreen>(f, u"/forgot"_s, u"ForgotPasswordScreen"_s);
        QVERIFY(page);
        // The server answers alike for every entry; the page reads nothing of the reply.
        f.server.on("POST",
                    u"/auth/forgot-password"_s,
                    ScriptedReply::json(status, QJsonObject{{u"message"_s, u"Maybe."_s}}));
        page->identifier()->emailField()->focusEditor();
        QTRY_VERIFY(page->identifier()->emailField()->lineEdit()->hasFocus());
        // Each key goes to the widget that has focus at that moment, with events handled after it,
        // so the field can react to each key while typing.
        for (const QChar c : typed) {
            QTest::keyClick(QApplication::focusWidget(), char(c.unicode()));
            QCoreApplication::processEvents();
        }
        QTest::mouseClick(page->sendButton(), Qt::LeftButton);
        QTRY_VERIFY(lastTo(f.server, u"/auth/forgot-password"_s));
        QCOMPARE(lastTo(f.server, u"/auth/forgot-password"_s)->body, body);
        QTRY_VERIFY(AppFlash::current(page->window()));
        // The same success flash appears for every row, and the page stays at /forgot.
        QCOMPARE(AppFlash::current(page->window())->kind(), FlashKind::Success);
        QCOMPARE(AppFlash::current(page->window())->message(),
                 u"If the account exists, a reset link will be sent"_s);
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(f.router()->path(), u"/forgot"_s);
    }

    void recoveryRefusesABadEntry_data()
    {
        QTest::addColumn<bool>("phoneMode");
        QTest::addColumn<QString>("flash");
        QTest::addColumn<QString>("fieldError");
        QTest::newRow("too few digits: a flash")
            << true << u"Enter a valid phone number with country code"_s << QString();
        QTest::newRow("empty e-mail: under the field")
            << false << QString() << u"This field is required"_s;
    }

    void recoveryRefusesABadEntry()
    {
        QFETCH(bool, phoneMode);
        QFETCH(QString, flash);
        QFETCH(QString, fieldError);
        AuthFixture f;
        auto *page = open<ForgotPasswordScreen>(f, u"/forgot"_s, u"ForgotPasswordScreen"_s);
        QVERIFY(page);
        if (phoneMode) {
            page->identifier()->emailField()->focusEditor();
            QTRY_VERIFY(page->identifier()->emailField()->lineEdit()->hasFocus());
            // Four digits turn the field into phone mode but are too few for a valid number.
            for (const char c : {'0', '9', '4', '4'}) {
                QTest::keyClick(QApplication::focusWidget(), c);
                QCoreApplication::processEvents();
            }
            QTRY_VERIFY(page->isPhoneMode());
        }
        page->send();
        // The flash is read right after send, so the refusal happens synchronously; the e-mail row
        // expects no flash.
        const AppFlash *shown = AppFlash::current(page->window());
        QCOMPARE(shown ? shown->message() : QString(), flash);
        QCOMPARE(page->identifier()->emailField()->errorText(), fieldError);
        QTest::qWait(50);
        QCOMPARE(requestsTo(f.server, u"/auth/forgot-password"_s), 0);
    }

    // In Arabic the empty fields' labels stand at the right, on the wide page as on the narrow.
    void completionIsLaidOutInTheInterfacesDirection_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Arabic, wide") << u"ar"_s << QSize(1280, 800);
        QTest::newRow("Arabic, narrow") << u"ar"_s << QSize(520, 860);
        QTest::newRow("English, wide") << u"en"_s << QSize(1280, 800);
    }

    void completionIsLaidOutInTheInterfacesDirection()
    {
        QFETCH(QString, locale);
        QFETCH(QSize, size);
        AuthFixture f({.locale = locale, .size = size});
        // The scripted sign-in returns a user whose profile is not complete, in the row's
        // language, which leads to the completion page.
        f.server.on("POST", u"/auth/login"_s, AuthFixture::signedIn(false, locale));
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        QCoro::waitFor(f.session()->login(u"lina@clinic.test"_s, u"pw"_s, std::nullopt));
        QTRY_COMPARE(f.router()->path(), u"/complete-profile"_s);
        auto *page = f.page<CompleteProfileScreen>(u"CompleteProfileScreen"_s);
        QVERIFY(page);
        QTest::qWait(50);
        // Measures the empty clinic field's label on the window as drawn.
        const auto [left, right] = inkByHalf(f.app.get(), page->clinicField()->lineEdit());
        QVERIFY2(left + right > 0, "no label drawn");
        // In Arabic the right half must hold more than four times the left half's ink; in English
        // the reverse.
        if (locale == u"ar")
            QVERIFY2(right > 4 * left, qPrintable(u"%1 left, %2 right"_s.arg(left).arg(right)));
        else
            QVERIFY2(left > 4 * right, qPrintable(u"%1 left, %2 right"_s.arg(left).arg(right)));
    }

    void completionStartsFromTheUser()
    {
        AuthFixture f;
        QJsonObject user = AuthFixture::user(false);
        // The user's phone carries a +966 prefix, which the page must split into country and
        // number.
        user.insert(u"phone"_s, u"+966501234567"_s);
        f.server.on("POST",
                    u"/auth/login"_s,
                    ScriptedReply::json(200,
                                        QJsonObject{{u"data"_s,
                                                     QJsonObject{{u"token"_s, u"tok-1"_s},
                                                                 {u"user"_s, user}}}}));
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        QCoro::waitFor(f.session()->login(u"lina@clinic.test"_s, u"pw"_s, std::nullopt));
        QTRY_COMPARE(f.router()->path(), u"/complete-profile"_s);
        auto *page = f.page<CompleteProfileScreen>(u"CompleteProfileScreen"_s);
        QVERIFY(page);
        QCOMPARE(page->nameField()->text(), u"Dr. Lina"_s);
        // The phone is split into country SA and the national number 501234567.
        QCOMPARE(page->phoneController()->country().iso, u"SA"_s);
        QCOMPARE(page->phoneController()->text(), u"501234567"_s);

        // Empty clinic: nothing is sent.
        page->submit();
        // An empty clinic field shows the required error, and no request is sent.
        QCOMPARE(page->clinicField()->errorText(), u"This field is required"_s);
        QCOMPARE(requestsTo(f.server, u"/auth/complete-profile"_s), 0);

        // The sign-out leads to the sign-in page and leaves no session behind.
        QTest::mouseClick(page->logoutButton(), Qt::LeftButton);
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        QVERIFY(!f.session()->user());
        // Signing out also clears the session's user and the API client's token.
        QVERIFY(!f.app->api()->token());
    }
};

QTEST_MAIN(TestAccountScreens)
#include "tst_account_screens.moc"
