/*
 * Tests the router's redirect rules and route table without a real session. FakeSession holds a
 * SessionSnapshot that each test edits and then signals. Fixture builds the router from a lambda
 * that returns that snapshot, and refreshes the router on each change signal. redirectFor() is
 * checked on its own against a table of rows, each prefixed with the number of its rule. The other
 * tests drive a shown router and read which named screen is visible, whether it sits inside the
 * AppShell, the current branch, and the properties each route sets on its screen. They also cover
 * back navigation, an appointment handed along with a push, the not-found page and dock tabs that
 * keep their pages.
 */
#include "app_router.h"

#include "core/models/appointment.h"

#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The session as the routes see it, changed by the test and notifying like the real one.
class FakeSession final : public QObject
{
    Q_OBJECT
public:
    // The edit is applied before the signal, so a router refreshing on changed() reads the new
    // snapshot. One call means one signal, however many fields change.
    void change(const std::function<void(SessionSnapshot &)> &edit)
    {
        edit(snapshot);
        Q_EMIT changed();
    }

    SessionSnapshot snapshot;

Q_SIGNALS:
    void changed();
};

struct Fixture
{
    // The lambda returns a copy of the snapshot each time it is called. session is declared before
    // router, so it is built first and destroyed last, and the router never reads a dead session.
    Fixture()
        : router(createRouter([this] { return session.snapshot; }))
    {
        // Without this connection, editing the snapshot would not move the router.
        router->refreshOn(&session, &FakeSession::changed);
        router->resize(900, 600);
        router->show();
    }

    void signIn(bool profileCompleted = true)
    {
        // All three flags change in one step, so the router sees sign-in and profile state
        // together, never one without the other.
        session.change([&](SessionSnapshot &s) {
            s.ready = true;
            s.signedIn = true;
            s.profileCompleted = profileCompleted;
        });
    }

    // The screen on show: the visible page that is not a frame.
    QString screen() const
    {
        // Every routed page name. Frames such as AppShell are left out, so only the page itself is
        // reported.
        static const QStringList pages = {u"SplashScreen"_s,         u"ForceUpdateScreen"_s,
                                          u"LoginScreen"_s,          u"RegisterScreen"_s,
                                          u"ForgotPasswordScreen"_s, u"CompleteProfileScreen"_s,
                                          u"HomeScreen"_s,           u"PatientsScreen"_s,
                                          u"AppointmentsScreen"_s,   u"AccountsScreen"_s,
                                          u"SupportScreen"_s,        u"ProfileScreen"_s,
                                          u"SettingsScreen"_s,       u"ClinicsScreen"_s,
                                          u"NotificationsScreen"_s,  u"AnalyticsScreen"_s,
                                          u"PatientFormScreen"_s,    u"PatientFileScreen"_s,
                                          u"TreatmentFormScreen"_s,  u"AppointmentFormScreen"_s,
                                          u"notFoundPage"_s};
        QStringList shown;
        for (QWidget *widget : router->findChildren<QWidget *>()) {
            if (widget->isVisible() && pages.contains(widget->objectName()))
                shown.append(widget->objectName());
        }
        // Joins every visible page name with commas. If two pages were shown at once, the result
        // would match no single name. If none is shown, the result is empty.
        return shown.join(u',');
    }

    QWidget *page() const
    {
        for (QWidget *widget : router->findChildren<QWidget *>()) {
            // Matches the joined name, so this returns null unless exactly one listed page is
            // visible.
            if (widget->isVisible() && widget->objectName() == screen())
                return widget;
        }
        return nullptr;
    }

    bool inAppShell() const
    {
        const QWidget *shell = router->findChild<QWidget *>(u"AppShell"_s);
        // Also false when no page is shown, because isAncestorOf() of a null pointer is false.
        return shell && shell->isVisible() && shell->isAncestorOf(page());
    }

    FakeSession session;
    std::unique_ptr<Router> router;
};

// The arguments run in the order ready, needsUpdate, signedIn, profile completed.
SessionSnapshot snapshot(bool ready, bool needsUpdate, bool signedIn, bool completed)
{
    SessionSnapshot s;
    s.ready = ready;
    s.needsUpdate = needsUpdate;
    s.signedIn = signedIn;
    s.profileCompleted = completed;
    return s;
}

} // namespace

// Lets SessionSnapshot be used as a QTest data column.
Q_DECLARE_METATYPE(SessionSnapshot)

class TestAppRouter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void redirectRules_data()
    {
        QTest::addColumn<SessionSnapshot>("session");
        QTest::addColumn<QString>("path");
        // An empty expected path means redirectFor() returns no value, which value_or turns into
        // an empty string.
        QTest::addColumn<QString>("expected"); // empty: stay

        const auto notReady = snapshot(false, false, false, false);
        // The update flag is set but the session is not ready: rule 1 wins and the path goes to
        // the splash.
        const auto notReadyButUpdate = snapshot(false, true, true, true);
        const auto update = snapshot(true, true, true, true);
        const auto signedOut = snapshot(true, false, false, false);
        const auto incomplete = snapshot(true, false, true, false);
        const auto user = snapshot(true, false, true, true);

        QTest::newRow("1 not ready") << notReady << u"/patients"_s << u"/splash"_s;
        QTest::newRow("1 not ready, on splash") << notReady << u"/splash"_s << u""_s;
        // Shows the order of the rules: while the session is not ready, even a required update
        // waits on the splash.
        QTest::newRow("1 before 2") << notReadyButUpdate << u"/home"_s << u"/splash"_s;
        QTest::newRow("2 update") << update << u"/home"_s << u"/update"_s;
        QTest::newRow("2 update from sign-in") << update << u"/login"_s << u"/update"_s;
        QTest::newRow("2 update, on update") << update << u"/update"_s << u""_s;
        QTest::newRow("3 splash, signed out") << signedOut << u"/splash"_s << u"/login"_s;
        QTest::newRow("3 update, signed out") << signedOut << u"/update"_s << u"/login"_s;
        QTest::newRow("3 splash, incomplete")
            << incomplete << u"/splash"_s << u"/complete-profile"_s;
        QTest::newRow("3 update, user") << user << u"/update"_s << u"/home"_s;
        QTest::newRow("3 splash, user") << user << u"/splash"_s << u"/home"_s;
        QTest::newRow("4 signed out, tab") << signedOut << u"/patients"_s << u"/login"_s;
        QTest::newRow("4 signed out, profile completion")
            << signedOut << u"/complete-profile"_s << u"/login"_s;
        QTest::newRow("4 signed out, unknown") << signedOut << u"/nowhere"_s << u"/login"_s;
        QTest::newRow("5 incomplete") << incomplete << u"/home"_s << u"/complete-profile"_s;
        QTest::newRow("5 incomplete, on sign-in")
            << incomplete << u"/login"_s << u"/complete-profile"_s;
        QTest::newRow("5 incomplete, there") << incomplete << u"/complete-profile"_s << u""_s;
        QTest::newRow("6 user on login") << user << u"/login"_s << u"/home"_s;
        QTest::newRow("6 user on register") << user << u"/register"_s << u"/home"_s;
        QTest::newRow("6 user on forgot") << user << u"/forgot"_s << u"/home"_s;
        QTest::newRow("6 user on profile completion")
            << user << u"/complete-profile"_s << u"/home"_s;
        QTest::newRow("7 signed out, login") << signedOut << u"/login"_s << u""_s;
        QTest::newRow("7 signed out, register") << signedOut << u"/register"_s << u""_s;
        QTest::newRow("7 signed out, forgot") << signedOut << u"/forgot"_s << u""_s;
        // Rule 8 sends these pages home.
        QTest::newRow("8 more") << user << u"/more"_s << u"/home"_s;
        QTest::newRow("8 about") << user << u"/about"_s << u"/home"_s;
        QTest::newRow("8 privacy") << user << u"/privacy"_s << u"/home"_s;
        QTest::newRow("8 contact") << user << u"/contact"_s << u"/home"_s;
        // Rule 9 leaves every other path alone, unknown ones included. The route table then shows
        // notFoundPage for those.
        QTest::newRow("9 clinics") << user << u"/clinics"_s << u""_s;
        QTest::newRow("9 patient file") << user << u"/patients/12"_s << u""_s;
        QTest::newRow("9 unknown") << user << u"/nowhere"_s << u""_s;
    }

    void redirectRules()
    {
        QFETCH(SessionSnapshot, session);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(redirectFor(session, path).value_or(QString()), expected);
    }

    void startUpWaitsOnTheSplash_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<QString>("then");
        QTest::newRow("stored session") << true << u"/home"_s;
        QTest::newRow("none stored") << false << u"/login"_s;
    }

    void startUpWaitsOnTheSplash()
    {
        QFETCH(bool, storedSession);
        QFETCH(QString, then);
        Fixture f;
        QCOMPARE(f.router->location(), u"/splash"_s);
        QCOMPARE(f.screen(), u"SplashScreen"_s);
        // Before the session is ready, navigation is bounced straight back to the splash.
        f.router->go(u"/patients"_s);
        QCOMPARE(f.router->location(), u"/splash"_s);

        f.session.change([&](SessionSnapshot &s) {
            s.ready = true;
            s.signedIn = storedSession;
            s.profileCompleted = storedSession;
        });
        // Compared at once: one change signal moves the router off the splash synchronously.
        QCOMPARE(f.router->location(), then);
    }

    void signInAndSignOutMoveTheUser()
    {
        Fixture f;
        // Ready but signed out: the start location is sign-in, registration is allowed, and a
        // signed-in page is refused.
        f.session.change([](SessionSnapshot &s) { s.ready = true; });
        QCOMPARE(f.router->location(), u"/login"_s);
        f.router->go(u"/register"_s);
        QCOMPARE(f.screen(), u"RegisterScreen"_s);
        f.router->go(u"/patients"_s);
        QCOMPARE(f.router->location(), u"/login"_s);

        // Signed in with the profile still to complete: rule 5, then saving it: rule 6.
        f.signIn(false);
        QCOMPARE(f.router->location(), u"/complete-profile"_s);
        f.signIn(true);
        QCOMPARE(f.router->location(), u"/home"_s);
        QCOMPARE(f.screen(), u"HomeScreen"_s);
        QVERIFY(f.inAppShell());

        f.router->go(u"/patients/12"_s);
        // Signing out from deep in a patient file goes straight to sign-in.
        f.session.change([](SessionSnapshot &s) { s.signedIn = false; });
        QCOMPARE(f.router->location(), u"/login"_s);
        QCOMPARE(f.screen(), u"LoginScreen"_s);
    }

    void requiredUpdateHoldsEveryLocation()
    {
        Fixture f;
        f.signIn();
        f.router->go(u"/settings"_s);
        f.session.change([](SessionSnapshot &s) { s.needsUpdate = true; });
        // While an update is required, every location, /clinics included, is held on /update.
        QCOMPARE(f.router->location(), u"/update"_s);
        f.router->go(u"/clinics"_s);
        QCOMPARE(f.router->location(), u"/update"_s);
        // The update check only counts while online; going offline lets the user back in.
        f.session.change([](SessionSnapshot &s) { s.needsUpdate = false; });
        // Clearing the flag lands on home, not on /settings where the user was before.
        QCOMPARE(f.router->location(), u"/home"_s);
        f.session.change([](SessionSnapshot &s) { s.needsUpdate = true; });
        QCOMPARE(f.router->location(), u"/update"_s);
    }

    void routesBuildTheirScreens_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("screen");
        // Branch is the dock tab index, and -1 is used for pages outside the tabs.
        QTest::addColumn<QString>("arguments"); // name=value, "-" for absent
        QTest::addColumn<int>("branch");

        QTest::newRow("home") << u"/home"_s << u"HomeScreen"_s << u""_s << 0;
        QTest::newRow("patients") << u"/patients"_s << u"PatientsScreen"_s << u""_s << 1;
        QTest::newRow("appointments")
            << u"/appointments"_s << u"AppointmentsScreen"_s << u""_s << 2;
        QTest::newRow("accounts") << u"/accounts"_s << u"AccountsScreen"_s << u""_s << 3;
        // /expenses shows the same accounts screen on branch 3.
        QTest::newRow("expenses") << u"/expenses"_s << u"AccountsScreen"_s << u""_s << 3;
        QTest::newRow("support kind")
            << u"/support?kind=bug"_s << u"SupportScreen"_s << u"kind=bug"_s << -1;
        // With no kind in the query, the screen gets kind=support.
        QTest::newRow("support default")
            << u"/support"_s << u"SupportScreen"_s << u"kind=support"_s << -1;
        QTest::newRow("new patient")
            << u"/patients/new"_s << u"PatientFormScreen"_s << u"patientId=-"_s << -1;
        QTest::newRow("patient file")
            << u"/patients/12"_s << u"PatientFileScreen"_s << u"patientId=12"_s << -1;
        QTest::newRow("edit patient")
            << u"/patients/12/edit"_s << u"PatientFormScreen"_s << u"patientId=12"_s << -1;
        QTest::newRow("new treatment")
            << u"/patients/12/treatments/new"_s << u"TreatmentFormScreen"_s
            << u"patientId=12 treatmentId=-"_s << -1;
        QTest::newRow("edit treatment")
            << u"/patients/12/treatments/7/edit"_s << u"TreatmentFormScreen"_s
            << u"patientId=12 treatmentId=7"_s << -1;
        QTest::newRow("new appointment")
            << u"/appointments/new?patient=5&date=2026-01-04&time=09:30"_s
            << u"AppointmentFormScreen"_s << u"patient=5 date=2026-01-04 time=09:30"_s << -1;
        // A non-numeric patient drops all three query values, not only the patient.
        QTest::newRow("new appointment, patient not a number")
            << u"/appointments/new?patient=abc"_s << u"AppointmentFormScreen"_s
            << u"patient=- date=- time=-"_s << -1;
        QTest::newRow("edit appointment") << u"/appointments/3/edit"_s << u"AppointmentFormScreen"_s
                                          << u"appointmentId=3 appointmentHandedOver=false"_s << -1;
        QTest::newRow("about leads home") << u"/about"_s << u"HomeScreen"_s << u""_s << 0;
        QTest::newRow("id not a number") << u"/patients/abc"_s << u"notFoundPage"_s << u""_s << -1;
        QTest::newRow("no such page") << u"/reports"_s << u"notFoundPage"_s << u""_s << -1;
        QTest::newRow("root path") << u"/"_s << u"notFoundPage"_s << u""_s << -1;
    }

    void routesBuildTheirScreens()
    {
        QFETCH(QString, location);
        QFETCH(QString, screen);
        QFETCH(QString, arguments);
        QFETCH(int, branch);

        Fixture f;
        f.signIn();
        f.router->go(location);
        QCOMPARE(f.screen(), screen);
        QVERIFY2(f.inAppShell(), "every signed-in page is framed by the shell");
        QCOMPARE(f.router->currentBranch(), branch);

        const QWidget *page = f.page();
        // Each pair is split at its first '=', and "-" stands for an invalid property. Example:
        // "patientId=12 treatmentId=7" checks property patientId against "12" and treatmentId
        // against "7".
        for (const QString &pair : arguments.split(u' ', Qt::SkipEmptyParts)) {
            const QString name = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            const QVariant actual = page->property(name.toUtf8().constData());
            QCOMPARE(actual.isValid() ? actual.toString() : u"-"_s, value);
        }
    }

    void appointmentHandedAlongReachesTheForm()
    {
        Fixture f;
        f.signIn();
        Appointment appointment;
        appointment.id = 3;
        // An appointment pushed along with the path reaches the form, which reports
        // appointmentHandedOver true. Opening the same path with go() gives false, as the route
        // table shows.
        f.router->push(u"/appointments/3/edit"_s, QVariant::fromValue(appointment));
        QCOMPARE(f.page()->property("appointmentHandedOver").toBool(), true);
    }

    void notFoundLeadsHome()
    {
        Fixture f;
        f.signIn();
        f.router->go(u"/patients/abc"_s);
        auto *home = f.page()->findChild<QPushButton *>(u"goHomeButton"_s);
        QVERIFY(home);
        // The default language here is Arabic, so the button carries the Arabic label.
        QCOMPARE(home->text(), u"الرئيسية"_s);
        QTest::mouseClick(home, Qt::LeftButton);
        QCOMPARE(f.router->location(), u"/home"_s);
    }

    void backFromRegistrationReturnsToSignIn()
    {
        Fixture f;
        f.session.change([](SessionSnapshot &s) { s.ready = true; });
        // push() puts registration on top of sign-in, so back() returns there. A second back() at
        // the root stays on sign-in.
        f.router->push(u"/register"_s);
        QVERIFY(f.router->canPop());
        f.router->back();
        QCOMPARE(f.router->location(), u"/login"_s);
        f.router->back(); // the sign-in page is the root
        QCOMPARE(f.router->location(), u"/login"_s);

        f.signIn();
        // Signed in, a page pushed over home goes back to home.
        f.router->push(u"/settings"_s);
        f.router->back();
        QCOMPARE(f.router->location(), u"/home"_s);
    }

    void tabsKeepTheirPagesAcrossBranches()
    {
        Fixture f;
        f.signIn();
        QWidget *home = f.page();
        // Dock buttons are named "dockTab:" plus their path. Switching tabs must bring back the
        // very same page widgets each branch built first.
        f.router->findChild<QAbstractButton *>(u"dockTab:/patients"_s)->click();
        QCOMPARE(f.router->location(), u"/patients"_s);
        QWidget *patients = f.page();
        f.router->findChild<QAbstractButton *>(u"dockTab:/home"_s)->click();
        QCOMPARE(f.page(), home);
        f.router->findChild<QAbstractButton *>(u"dockTab:/patients"_s)->click();
        QCOMPARE(f.page(), patients);
        QCOMPARE(f.router->currentBranch(), 1);
    }
};

QTEST_MAIN(TestAppRouter)
#include "tst_app_router.moc"
