/*
 * Drives the sign-in and forced-update screens end to end against the fixture's loopback HTTP
 * server, checking which requests go out, where the router ends up and what the user sees. Each
 * test builds a fresh AuthFixture, waits for the router to reach its first page, and scripts the
 * server's reply for /auth/login before the form is submitted. Typing goes through real key events
 * on whatever holds the focus, so the identifier can switch between e-mail and telephone entry on
 * the way, as it does for a user. The helpers at the top read the recorded requests, and settle
 * runs at the end of each test whose sign-in succeeds.
 */
#include "auth_fixture.h"
#include "core/api/api_exception.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/phone_field.h"
#include "core/widgets/state_blocks.h"
#include "fake_url_launcher.h"
#include "features/auth/force_update_screen.h"
#include "features/auth/login_screen.h"
#include "ui_setup.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A body that is not a JSON object parses to an empty object, so the comparison against the
// expected fields fails instead of crashing.
QJsonObject bodyOf(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// Counts every recorded request to /auth/login, whatever its method, so a refused sign-in can be
// shown to send nothing and a repeated one to send once.
qsizetype loginRequests(const LoopbackHttpServer &server)
{
    return std::count_if(server.requests().cbegin(),
                         server.requests().cend(),
                         [](const RecordedRequest &r) { return r.path == u"/auth/login"; });
}

// Walks the recorded requests from newest to oldest, so the latest sign-in is returned; empty
// until one arrives, which is what the tests poll on.
std::optional<RecordedRequest> lastLogin(const LoopbackHttpServer &server)
{
    for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it) {
        if (it->path == u"/auth/login")
            return *it;
    }
    return std::nullopt;
}

// Fills the sign-in form as a user would: the identifier typed key by key (it may change mode on
// the way), the password set.
void fill(LoginScreen *login, const QString &identifier, const QString &password)
{
    login->identifier()->emailField()->focusEditor();
    // Key clicks go to the focused widget, so typing has to wait until the e-mail editor really
    // holds the focus.
    QTRY_VERIFY(login->identifier()->emailField()->lineEdit()->hasFocus());
    for (const QChar c : identifier) {
        // The focus is read again for each character because the identifier may hand it to the
        // telephone editor mid-way, for example after a leading 0.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The char form of keyClick only fits ASCII, which every identifier typed in these tests
        // is.
        QTest::keyClick(focused, char(c.unicode()));
        QCoreApplication::processEvents();
    }
    // The password is set directly, blanks included, because the request body must carry it
    // exactly as entered.
    login->passwordField()->setText(password);
}

// Lets the requests a sign-in starts in the background (lookups, the inbox) finish before the
// program goes away, as they would in a run.
void settle()
{
    // A fixed wait rather than a poll, since there is no single condition that marks every
    // background request as finished.
    QTest::qWait(300);
}

} // namespace

class TestAuthScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setEffectEnabled(Qt::UI_General, false);
        AuthUiSetup::setUp();
    }

    void signInSendsOneIdentifier_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("body");
        // How the form is sent: a click, Enter in the identifier, Enter on the focused button.
        QTest::addColumn<QString>("how");
        // The password is expected untrimmed while the e-mail is trimmed; the local number
        // 0944123456 loses its leading 0 and gains the default +963, giving +963944123456. Each
        // body holds exactly one identifier key.
        const QJsonObject email{{u"password"_s, u" s3cret "_s}, {u"email"_s, u"lina@clinic.test"_s}};
        const QJsonObject phone{{u"password"_s, u" s3cret "_s}, {u"phone"_s, u"+963944123456"_s}};
        QTest::newRow("e-mail, trimmed") << u"  lina@clinic.test "_s << email << u"click"_s;
        QTest::newRow("telephone, E.164") << u"0944123456"_s << phone << u"click"_s;
        QTest::newRow("Enter in the e-mail") << u"lina@clinic.test"_s << email << u"field"_s;
        QTest::newRow("Enter in the number") << u"0944123456"_s << phone << u"field"_s;
        QTest::newRow("Enter on the button") << u"lina@clinic.test"_s << email << u"button"_s;
    }

    void signInSendsOneIdentifier()
    {
        QFETCH(QString, typed);
        QFETCH(QJsonObject, body);
        QFETCH(QString, how);
        AuthFixture f;
        // Without a listening server every request would fail and the test would only time out.
        QVERIFY(f.listening);
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        // The page opens with the identifier ready for typing.
        QTRY_COMPARE(QApplication::focusWidget(), login->identifier()->emailField()->lineEdit());
        // The no-argument signedIn reply is the one expected to lead to /home, as the last route
        // check requires.
        f.server.on("POST", u"/auth/login"_s, AuthFixture::signedIn());

        fill(login, typed, u" s3cret "_s);
        if (how == u"click") {
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        } else if (how == u"field") {
            // Return goes to whichever identifier editor holds the focus after typing: the e-mail
            // editor or the telephone number.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            // The tab focus reason makes the button focused as if reached by keyboard, so Enter on
            // it takes the keyboard path through the button, not a click.
            login->loginButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(login->loginButton(), Qt::Key_Return);
        }
        QTRY_VERIFY(lastLogin(f.server));
        // Comparing the whole object also proves that an e-mail row carries no "phone" key and a
        // telephone row no "email" key.
        QCOMPARE(bodyOf(*lastLogin(f.server)), body);
        // The session user and the /home route both arrive asynchronously after the reply, so each
        // is polled.
        QTRY_VERIFY(f.session()->user().has_value());
        QTRY_COMPARE(f.router()->path(), u"/home"_s);
        settle();
    }

    // The page's two opening lines keep their line heights (1.1 and 1.45) in both layouts.
    void openingLinesKeepTheirLineHeights()
    {
        for (const QSize size : {QSize(1280, 800), QSize(420, 860)}) {
            AuthFixture f({.size = size});
            QTRY_COMPARE(f.router()->path(), u"/login"_s);
            auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
            QVERIFY(login);
            auto *welcome = login->findChild<ParagraphLabel *>(u"authWelcome"_s);
            auto *subtitle = login->findChild<ParagraphLabel *>(u"authSubtitle"_s);
            QVERIFY(welcome && subtitle);
            // Wide layouts use 34 px type, so the welcome line should be about 34 × 1.1 = 37.4 px
            // high; narrow ones 28 × 1.1 = 30.8 px. The subtitle is 14 × 1.45 = 20.3 px in both; 2
            // px absorbs rounding.
            const int welcomePx = size.width() > 960 ? 34 : 28;
            QVERIFY2(qAbs(welcome->heightForWidth(400) - welcomePx * 1.1) <= 2,
                     qPrintable(QString::number(welcome->heightForWidth(400))));
            QVERIFY2(qAbs(subtitle->heightForWidth(400) - 14 * 1.45) <= 2,
                     qPrintable(QString::number(subtitle->heightForWidth(400))));
        }
    }

    void emptyPasswordSendsNothing()
    {
        AuthFixture f;
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        // A password of blanks only counts as empty, so the required error appears and nothing is
        // sent.
        fill(login, u"lina@clinic.test"_s, u"   "_s);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(login->passwordField()->errorText(), u"This field is required"_s);
        // The page not being busy shows the submit stopped at validation, before any request
        // started.
        QVERIFY(!login->isBusy());
        // Gives a wrongly started request time to reach the server before the count is taken.
        QTest::qWait(50);
        QCOMPARE(loginRequests(f.server), 0);
    }

    void failedSignInShowsTheServersMessage()
    {
        AuthFixture f;
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        // The 401's message must reach the user verbatim as an error flash.
        f.server.on("POST",
                    u"/auth/login"_s,
                    ScriptedReply::json(401, QJsonObject{{u"message"_s, u"Wrong password"_s}}));
        fill(login, u"0944123456"_s, u"nope"_s);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);

        QTRY_VERIFY(AppFlash::current(login->window()));
        const AppFlash *flash = AppFlash::current(login->window());
        QCOMPARE(flash->message(), u"Wrong password"_s);
        QCOMPARE(flash->kind(), FlashKind::Error);
        QTRY_VERIFY(!login->isBusy());
        QVERIFY(login->loginButton()->isEnabled());
        // The page stays, with what was typed.
        QCOMPARE(f.router()->path(), u"/login"_s);
        // Typing 0944123456 switched the form to telephone mode; a failed sign-in must keep that
        // mode, the number in E.164 form and the password.
        QVERIFY(login->isPhoneMode());
        QCOMPARE(login->phoneController()->e164(), u"+963944123456"_s);
        QCOMPARE(login->passwordField()->text(), u"nope"_s);
        QVERIFY(!f.session()->user());
    }

    void signInRunsOnceWhilePending()
    {
        AuthFixture f;
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        // The reply is held back 300 ms so the page is still busy while the second click, the
        // Enter and the direct submit are tried.
        f.server.on("POST",
                    u"/auth/login"_s,
                    ScriptedReply::json(422, QJsonObject{{u"message"_s, u"Invalid data"_s}})
                        .after(300ms));
        fill(login, u"lina@clinic.test"_s, u"pw"_s);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // Busy must be set synchronously on the first click, otherwise the repeats below would not
        // be tested against a pending request.
        QVERIFY(login->isBusy());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);
        login->submit();
        QTRY_VERIFY(!login->isBusy());
        QCOMPARE(loginRequests(f.server), 1);
        QTRY_VERIFY(AppFlash::current(login->window()));
        // A 422 is expected to show as a warning, unlike the 401 case, which shows as an error.
        QCOMPARE(AppFlash::current(login->window())->kind(), FlashKind::Warning);
    }

    void offlineSignInIsRefusedBeforeSending()
    {
        // With the fixture offline the sign-in must be refused on the client, with the offline
        // write text and kind, and no request recorded.
        AuthFixture f({.online = false});
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        fill(login, u"lina@clinic.test"_s, u"pw"_s);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY(AppFlash::current(login->window()));
        const AppFlash *flash = AppFlash::current(login->window());
        QCOMPARE(flash->message(), ApiText::offlineWrite.toString());
        QCOMPARE(flash->kind(), FlashKind::Offline);
        QCOMPARE(loginRequests(f.server), 0);
    }

    // On a wide window, and still after the window turns narrow and the form moves to the other
    // frame, the identifier has the focus; no scroll area is a tab stop.
    void identifierKeepsTheFocusAcrossFrames()
    {
        AuthFixture f({.size = QSize(1440, 900)});
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        QLineEdit *identifier = login->identifier()->emailField()->lineEdit();
        QTRY_COMPARE(QApplication::focusWidget(), identifier);
        // 900 px is under the 960 px wide threshold, so the form moves into the narrow frame named
        // loginScroll; going back to 1440 brings back loginSplit.
        f.app->resize(900, 700);
        QTRY_VERIFY(login->findChild<QWidget *>(u"loginScroll"_s));
        QTRY_COMPARE(QApplication::focusWidget(), identifier);
        // A scroll area that accepted Tab focus would take a stop between the fields, so none may
        // have Qt::TabFocus in either layout.
        for (const QAbstractScrollArea *area : login->findChildren<QAbstractScrollArea *>())
            QVERIFY2(!(area->focusPolicy() & Qt::TabFocus), qPrintable(area->objectName()));
        f.app->resize(1440, 900);
        QTRY_VERIFY(login->findChild<QWidget *>(u"loginSplit"_s));
        QTRY_COMPARE(QApplication::focusWidget(), identifier);
        for (const QAbstractScrollArea *area : login->findChildren<QAbstractScrollArea *>())
            QVERIFY2(!(area->focusPolicy() & Qt::TabFocus), qPrintable(area->objectName()));
    }

    void signInLeadsOn_data()
    {
        QTest::addColumn<bool>("profileCompleted");
        QTest::addColumn<QString>("path");
        QTest::newRow("profile complete") << true << u"/home"_s;
        QTest::newRow("profile incomplete") << false << u"/complete-profile"_s;
    }

    void signInLeadsOn()
    {
        QFETCH(bool, profileCompleted);
        QFETCH(QString, path);
        AuthFixture f;
        QTRY_COMPARE(f.router()->path(), u"/login"_s);
        auto *login = f.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        // The profileCompleted flag in the reply decides the route: complete goes to /home,
        // incomplete to /complete-profile.
        f.server.on("POST", u"/auth/login"_s, AuthFixture::signedIn(profileCompleted));
        fill(login, u"lina@clinic.test"_s, u"pw"_s);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(f.router()->path(), path);
        settle();
    }

    void updatePageOnlyWhileOnline_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("requiredVersion");
        QTest::addColumn<QString>("path");
        QTest::newRow("newer, online") << true << u"1.2.0"_s << u"/update"_s;
        QTest::newRow("newer, offline") << false << u"1.2.0"_s << u"/login"_s;
        QTest::newRow("same, online") << true << u"1.0.0"_s << u"/login"_s;
    }

    void updatePageOnlyWhileOnline()
    {
        QFETCH(bool, online);
        QFETCH(QString, requiredVersion);
        QFETCH(QString, path);
        // Only the required version is set; the page reports the running version as 1.0.0, so
        // 1.2.0 counts as newer and 1.0.0 as the same, which never leads to /update.
        AuthFixture f({.online = online, .settings = {{u"app_version"_s, requiredVersion}}});
        QVERIFY(f.active);
        // The session restore has to finish before the route decision can be judged.
        QTRY_VERIFY(f.session()->ready());
        // The settings come after the restore (online); give them the time to arrive.
        QTest::qWait(200);
        QTRY_COMPARE(f.router()->path(), path);
        // Rows that end on /login have nothing more to check.
        if (path != u"/update")
            return;
        auto *page = f.page<ForceUpdateScreen>(u"ForceUpdateScreen"_s);
        QVERIFY(page);
        QCOMPARE(page->versionNote()->text().split(u'\n'),
                 QStringList({u"Your version: 1.0.0"_s, u"Required version: 1.2.0"_s}));
        // Going back does nothing here.
        f.router()->back();
        QCOMPARE(f.router()->path(), u"/update"_s);
    }

    void updateButtonOpensOrCalls_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("launched");
        // The rows cover the fallbacks: a trimmed web address is opened; a file: address opens
        // nothing; an empty address falls to the support line with its spaces removed, giving
        // tel:+963944000001; an empty support line launches nothing even with an admin number;
        // only an absent support line falls back to the admin number.
        const QString newer = u"2.0.0"_s;
        QTest::newRow("web address")
            << QJsonObject{{u"app_version"_s, newer},
                           {u"app_update_url"_s, u" https://quillara.test/get "_s}}
            << u"Update app"_s << u"https://quillara.test/get"_s;
        QTest::newRow("not a web address")
            << QJsonObject{{u"app_version"_s, newer}, {u"app_update_url"_s, u"file:///bin/sh"_s}}
            << u"Update app"_s << QString();
        QTest::newRow("support line, blanks dropped")
            << QJsonObject{{u"app_version"_s, newer},
                           {u"app_update_url"_s, u""_s},
                           {u"support_phone"_s, u"+963 944 000 001"_s},
                           {u"admin_contact_phone"_s, u"+963911111111"_s}}
            << u"Call support"_s << u"tel:+963944000001"_s;
        QTest::newRow("support line empty: nothing")
            << QJsonObject{{u"app_version"_s, newer},
                           {u"support_phone"_s, u""_s},
                           {u"admin_contact_phone"_s, u"+963911111111"_s}}
            << u"Call support"_s << QString();
        QTest::newRow("admin line when support is absent")
            << QJsonObject{{u"app_version"_s, newer}, {u"admin_contact_phone"_s, u"+963911111111"_s}}
            << u"Call support"_s << u"tel:+963911111111"_s;
    }

    void updateButtonOpensOrCalls()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, label);
        QFETCH(QString, launched);
        // Records what the page asks to open instead of opening it; it is created before the
        // fixture builds the page.
        RecordingEngineContext launcher;
        AuthFixture f({.settings = settings});
        QTRY_COMPARE(f.router()->path(), u"/update"_s);
        auto *page = f.page<ForceUpdateScreen>(u"ForceUpdateScreen"_s);
        QVERIFY(page);
        QCOMPARE(page->actionButton()->text(), label);
        QTest::mouseClick(page->actionButton(), Qt::LeftButton);
        QTest::qWait(50);
        // Either exactly the expected address was launched, or nothing at all.
        QCOMPARE(launcher.launched, launched.isEmpty() ? QStringList() : QStringList{launched});
        // The update page stays in place after the button, whatever was launched.
        QCOMPARE(f.router()->path(), u"/update"_s);
    }
};

QTEST_MAIN(TestAuthScreens)
#include "tst_auth_screens.moc"
