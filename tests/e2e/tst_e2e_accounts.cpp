// A dentist's own account against the real local practice server: registering with a first
// clinic and landing in the shell, signing out and in again; and the demo account whose profile
// is not complete, held at the completion page until it is.
#include "app_setup.h"
#include "core/auth/preferences.h"
#include "core/state/notification_inbox.h"
#include "core/state/session_controller.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/login_identifier_field.h"
#include "core/widgets/phone_field.h"
#include "fake_connectivity.h"
#include "features/auth/complete_profile_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/register_screen.h"
#include "practice_server_process.h"
#include "router/router.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The program over the running server, with stores of the test's own.
struct Program
{
    // Holds the preferences file and the documents folder. It is declared before app, so it
    // outlives the program built over it.
    QTemporaryDir dir;
    std::unique_ptr<QuillaraApp> app;

    // Unlike E2eProgram, this builds the program in English and stops short of signing in, so the
    // tests drive the login and register pages themselves.
    explicit Program(const QUrl &baseUrl)
    {
        const QString preferencesFile = dir.filePath(u"preferences.ini"_s);
        {
            Preferences preferences(preferencesFile);
            preferences.setText(PreferenceKeys::apiBase, baseUrl.toString());
            preferences.setText(PreferenceKeys::locale, u"en"_s);
        }
        app = std::make_unique<QuillaraApp>(
            testAppSetup(dir.filePath(u"documents"_s), preferencesFile));
        app->resize(1280, 800);
        app->show();
        QApplication::setActiveWindow(app.get());
    }

    template<class T>
    T *page(const QString &name) const
    {
        // Answers the first visible widget of type T with that object name, or null.
        for (T *widget : app->findChildren<T *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

// Fills the login form by setting the text directly, not key by key, and clicks the login button;
// the caller waits to see where the router goes. A failed check in here returns from signIn only.
void signIn(Program &program, const QString &email, const QString &password)
{
    QTRY_COMPARE_WITH_TIMEOUT(program.app->router()->path(), u"/login"_s, 10000);
    auto *login = program.page<LoginScreen>(u"LoginScreen"_s);
    QVERIFY(login);
    login->identifier()->emailField()->setText(email);
    login->passwordField()->setText(password);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
}

} // namespace

class TestEndToEndAccounts final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QApplication::setEffectEnabled(Qt::UI_General, false); }

    void registerThenSignOutAndInAgain()
    {
        // A server process of this test's own, started here and stopped when the test ends.
        PracticeServerProcess server;
        QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
        // Declared after the server, so the program is destroyed first, while the server still
        // answers.
        Program program(server.baseUrl());
        Router *router = program.app->router();
        QTRY_COMPARE_WITH_TIMEOUT(router->path(), u"/login"_s, 10000);
        auto *login = program.page<LoginScreen>(u"LoginScreen"_s);
        QVERIFY(login);
        QTest::mouseClick(login->findChild<QAbstractButton *>(u"registerButton"_s), Qt::LeftButton);
        QTRY_COMPARE(router->path(), u"/register"_s);
        RegisterScreen *page = nullptr;
        // The assignment inside the condition keeps the last lookup, so page is non-null once the
        // wait passes.
        QTRY_VERIFY((page = program.page<RegisterScreen>(u"RegisterScreen"_s)) != nullptr);

        page->nameField()->setText(u"Dr. Samir Khoury"_s);
        // The phone is typed without a country code; below, the session holds it as +963944555123,
        // with the prefix added.
        page->phoneController()->setText(u"944555123"_s);
        page->emailField()->setText(u"samir@clinic.test"_s);
        page->clinicField()->setText(u"Khoury Dental"_s);
        page->passwordField()->setText(u"new-pass-2468"_s);
        page->confirmField()->setText(u"new-pass-2468"_s);
        QTest::mouseClick(page->registerButton(), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(router->path(), u"/home"_s, 15000);
        SessionController *session = program.app->session();
        QCOMPARE(session->user()->email, u"samir@clinic.test"_s);
        QCOMPARE(session->user()->phone, u"+963944555123"_s);
        QVERIFY(session->currentClinic());
        QCOMPARE(session->currentClinic()->name, u"Khoury Dental"_s);
        // The API client must already send the new clinic's id; the session knowing it is not
        // enough.
        QCOMPARE(program.app->api()->clinicId(), session->currentClinic()->id);
        QTRY_VERIFY(program.page<QWidget>(u"HomeScreen"_s));

        // Signing out leads back to /login, where signIn waits before it fills the form.
        QCoro::waitFor(session->logout());
        signIn(program, u"samir@clinic.test"_s, u"new-pass-2468"_s);
        QTRY_COMPARE_WITH_TIMEOUT(router->path(), u"/home"_s, 15000);
        QCOMPARE(session->currentClinic()->name, u"Khoury Dental"_s);
        // A short wait lets the last replies and deferred deletions land before the program and
        // the server are destroyed.
        QTest::qWait(200);
    }

    void incompleteProfileIsHeldUntilCompleted()
    {
        PracticeServerProcess server;
        QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
        Program program(server.baseUrl());
        Router *router = program.app->router();
        // The incomplete demo account uses the same demo password.
        signIn(program,
               PracticeServerProcess::incompleteDemoEmail(),
               PracticeServerProcess::demoPassword());
        QTRY_COMPARE_WITH_TIMEOUT(router->path(), u"/complete-profile"_s, 15000);

        // Every other page leads back here.
        for (const QString &elsewhere : {u"/home"_s, u"/patients"_s, u"/settings"_s}) {
            // Each route is asked for directly, and the router must send every one of them back to
            // /complete-profile.
            router->go(elsewhere);
            QTRY_COMPARE(router->path(), u"/complete-profile"_s);
        }
        CompleteProfileScreen *page = nullptr;
        QTRY_VERIFY((page = program.page<CompleteProfileScreen>(u"CompleteProfileScreen"_s)));
        // The demo account has no name yet: the form asks for it before anything is sent.
        QCOMPARE(page->nameField()->text(), QString());
        page->nameField()->setText(u"Dr. Rami"_s);
        page->phoneController()->setText(u"944777001"_s);
        page->clinicField()->setText(u"New Smile"_s);
        // Only the name, phone and clinic are filled, and saving must succeed with these alone.
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);

        QTRY_COMPARE_WITH_TIMEOUT(router->path(), u"/home"_s, 15000);
        SessionController *session = program.app->session();
        // The session's copy of the user must mark the profile complete and keep the typed values.
        QVERIFY(session->user()->profileCompleted);
        QCOMPARE(session->user()->name, u"Dr. Rami"_s);
        QCOMPARE(session->user()->phone, u"+963944777001"_s);
        QCOMPARE(session->currentClinic()->name, u"New Smile"_s);
        QTest::qWait(200);
    }
};

QTEST_MAIN(TestEndToEndAccounts)
#include "tst_e2e_accounts.moc"
