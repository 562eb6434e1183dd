/*
 * Builds the program's router: the route table with one builder function per screen, the two
 * nested shells, and the redirect rules driven by the session. The createRouter overload that
 * takes a function is the core; the redirect, the fallback page and the error page all call that
 * function each time they run, so they see the session as it is at that moment. redirectFor turns
 * that snapshot and the target path into a new path or nothing. The SessionController overload
 * wraps the controller in such a reader and connects the router's refresh to the controller's
 * changed signal.
 */
#include "app_router.h"

#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "core/state/notification_inbox.h" // before the session, which needs it complete
#include "core/state/public_settings.h"
#include "core/state/session_controller.h"
#include "features/accounts/accounts_screen.h"
#include "features/analytics/analytics_screen.h"
#include "features/appointments/appointment_form_screen.h"
#include "features/appointments/appointments_screen.h"
#include "features/auth/complete_profile_screen.h"
#include "features/auth/force_update_screen.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/register_screen.h"
#include "features/auth/splash_screen.h"
#include "features/home/home_screen.h"
#include "features/more/clinics_screen.h"
#include "features/more/profile_screen.h"
#include "features/more/settings_screen.h"
#include "features/more/support_screen.h"
#include "features/notifications/notifications_screen.h"
#include "features/patients/patient_file_screen.h"
#include "features/patients/patient_form_screen.h"
#include "features/patients/patients_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/main_shell.h"
#include "features/treatments/treatment_form_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// These are the paths the redirect rules compare against. Each must equal the path of its route in
// the table below, because redirectFor matches by plain string equality.
const QString splashPath = u"/splash"_s;
const QString updatePath = u"/update"_s;
const QString loginPath = u"/login"_s;
const QString registerPath = u"/register"_s;
const QString forgotPath = u"/forgot"_s;
const QString completeProfilePath = u"/complete-profile"_s;
const QString homePath = u"/home"_s;

// These are the pages a signed-out user may stay on; splash and update are handled by their own
// rules in redirectFor.
bool isSignInPage(const QString &path)
{
    return path == loginPath || path == registerPath || path == forgotPath;
}

// An empty optional becomes an invalid QVariant, so a page property read back tells "not given"
// apart from 0 or an empty string.
QVariant optionalValue(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant optionalValue(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

// What a location that matches nothing shows, inside the shell, with the way back home.
class NotFoundPage final : public QWidget
{
public:
    NotFoundPage(std::function<SessionSnapshot()> readSession, QWidget *parent)
        : QWidget(parent)
        , m_readSession(std::move(readSession))
    {
        setObjectName(u"notFoundPage"_s);
        auto *layout = new QVBoxLayout(this);
        layout->addStretch();
        m_message->setObjectName(u"notFoundMessage"_s);
        m_message->setTextFormat(Qt::PlainText);
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setWordWrap(true);
        layout->addWidget(m_message);
        m_home->setObjectName(u"goHomeButton"_s);
        layout->addWidget(m_home, 0, Qt::AlignHCenter);
        layout->addStretch();
        connect(m_home, &QPushButton::clicked, this, [this] {
            // Router::of may find no router above this page; the click then does nothing.
            if (Router *router = Router::of(this))
                router->go(homePath);
        });
        retranslate();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        // The page re-reads both texts on every language change, then passes the event on to
        // QWidget.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    void retranslate()
    {
        const bool isAr = m_readSession().isAr;
        m_message->setText(S(isAr)(u"pageNotFound"));
        const QString home = S(isAr)(u"home");
        m_home->setText(home);
        m_home->setAccessibleName(home);
    }

    // This is asked again on each retranslate, so the texts follow the session's language at that
    // moment rather than the language at construction.
    std::function<SessionSnapshot()> m_readSession;
    // Both widgets are created in the member initialisers with this as parent, so they already
    // exist when the constructor body lays them out; Qt's parent ownership deletes them.
    QLabel *m_message = new QLabel(this);
    QPushButton *m_home = new QPushButton(this);
};

// One builder per screen.
QWidget *splashScreen(const RouteState &, QWidget *parent)
{
    return new SplashScreen(parent);
}

QWidget *forceUpdateScreen(const RouteState &, QWidget *parent)
{
    return new ForceUpdateScreen(parent);
}

QWidget *loginScreen(const RouteState &, QWidget *parent)
{
    return new LoginScreen(parent);
}

QWidget *registerScreen(const RouteState &, QWidget *parent)
{
    return new RegisterScreen(parent);
}

QWidget *forgotPasswordScreen(const RouteState &, QWidget *parent)
{
    return new ForgotPasswordScreen(parent);
}

QWidget *completeProfileScreen(const RouteState &, QWidget *parent)
{
    return new CompleteProfileScreen(parent);
}

QWidget *homeScreen(const RouteState &, QWidget *parent)
{
    return new HomeScreen(parent);
}

QWidget *patientsScreen(const RouteState &, QWidget *parent)
{
    return new PatientsScreen(parent);
}

QWidget *appointmentsScreen(const RouteState &, QWidget *parent)
{
    return new AppointmentsScreen(parent);
}

QWidget *accountsScreen(const RouteState &, QWidget *parent)
{
    return new AccountsScreen(parent);
}

QWidget *supportScreen(const RouteState &state, QWidget *parent)
{
    // With no kind query parameter, the support variant opens.
    const QString kind = state.queryParameter(u"kind"_s).value_or(u"support"_s);
    return new SupportScreen(kind, parent);
}

QWidget *profileScreen(const RouteState &, QWidget *parent)
{
    return new ProfileScreen(parent);
}

QWidget *settingsScreen(const RouteState &, QWidget *parent)
{
    return new SettingsScreen(parent);
}

QWidget *clinicsScreen(const RouteState &, QWidget *parent)
{
    return new ClinicsScreen(parent);
}

QWidget *notificationsScreen(const RouteState &, QWidget *parent)
{
    return new NotificationsScreen(parent);
}

QWidget *analyticsScreen(const RouteState &, QWidget *parent)
{
    return new AnalyticsScreen(parent);
}

QWidget *newPatientForm(const RouteState &, QWidget *parent)
{
    return new PatientFormScreen(std::nullopt, parent);
}

QWidget *patientFile(const RouteState &state, QWidget *parent)
{
    // An absent id becomes 0, and the screen is built anyway.
    return new PatientFileScreen(state.intParameter(u"id"_s).value_or(0), parent);
}

QWidget *editPatientForm(const RouteState &state, QWidget *parent)
{
    // Unlike the patient file, this form gets the optional id as is, empty when absent.
    return new PatientFormScreen(state.intParameter(u"id"_s), parent);
}

QWidget *newTreatmentForm(const RouteState &state, QWidget *parent)
{
    // Only the patient id is read; the treatment id is left empty.
    return new TreatmentFormScreen(state.intParameter(u"id"_s).value_or(0), std::nullopt, parent);
}

QWidget *editTreatmentForm(const RouteState &state, QWidget *parent)
{
    return new TreatmentFormScreen(state.intParameter(u"id"_s).value_or(0),
                                   state.intParameter(u"tid"_s),
                                   parent);
}

QWidget *newAppointmentForm(const RouteState &state, QWidget *parent)
{
    AppointmentFormArgs args;
    // All three values come from the query string, not the path, and each stays empty when absent.
    args.patientId = state.intQueryParameter(u"patient"_s);
    args.date = state.queryParameter(u"date"_s);
    args.time = state.queryParameter(u"time"_s);
    auto *form = new AppointmentFormScreen(args, parent);
    // What the route gave, readable on the page as on every other route's page.
    form->setProperty("patient", optionalValue(args.patientId));
    form->setProperty("date", optionalValue(args.date));
    form->setProperty("time", optionalValue(args.time));
    return form;
}

QWidget *editAppointmentForm(const RouteState &state, QWidget *parent)
{
    AppointmentFormArgs args;
    args.id = state.intParameter(u"id"_s);
    // The list hands the appointment along so the form need not read it again.
    if (state.extra.metaType() == QMetaType::fromType<Appointment>())
        args.appointment = state.extra.value<Appointment>();
    auto *form = new AppointmentFormScreen(args, parent);
    form->setProperty("appointmentId", optionalValue(args.id));
    // This is a plain bool that says whether extra carried an Appointment.
    form->setProperty("appointmentHandedOver", args.appointment.has_value());
    return form;
}

} // namespace

std::optional<QString> redirectFor(const SessionSnapshot &session, const QString &path)
{
    // The lambda returns the target only when it differs from the current path. Without this
    // check, a page already at the target would redirect to itself on every navigation.
    const auto moveTo = [&path](const QString &to) -> std::optional<QString> {
        if (path == to)
            return std::nullopt;
        return to;
    };

    // Order matters here: readiness and then the required update outrank every sign-in rule.
    // Example: with the session ready, needsUpdate set and a user signed in, /home gives /update,
    // while the same session at /update gives nothing.
    if (!session.ready)
        return moveTo(splashPath);
    if (session.needsUpdate)
        return moveTo(updatePath);
    // This branch leaves splash or update once neither rule above holds. A signed-out user goes to
    // /login; a signed-in user goes to /home, or to /complete-profile if the profile is
    // incomplete. The target is returned directly because it can never equal the path.
    if (path == updatePath || path == splashPath) {
        if (!session.signedIn)
            return loginPath;
        return session.profileCompleted ? homePath : completeProfilePath;
    }
    // Example: signed out at /patients gives /login, while signed out at /register passes this
    // rule and later stays.
    if (!session.signedIn && !isSignInPage(path))
        return loginPath;
    // An incomplete profile pins a signed-in user to /complete-profile; every other path, the
    // sign-in pages included, leads there.
    if (session.signedIn && !session.profileCompleted)
        return moveTo(completeProfilePath);
    // This is reached only with a completed profile, so it sends a signed-in user off the sign-in
    // pages and the profile step to /home.
    if (session.signedIn && (isSignInPage(path) || path == completeProfilePath))
        return homePath;
    if (!session.signedIn)
        return std::nullopt;
    // These four paths send a signed-in user to /home; none of them appears in the route table.
    if (path == u"/more" || path == u"/about" || path == u"/privacy" || path == u"/contact")
        return homePath;
    return std::nullopt;
}

Router *createRouter(std::function<SessionSnapshot()> readSession, QWidget *parent)
{
    // These are the parameter names for the ":id" and ":tid" segments of the patterns below, in
    // the order the patterns hold them.
    const QStringList id = {u"id"_s};
    const QStringList idAndTid = {u"id"_s, u"tid"_s};

    // There is one list per branch of the main shell; the accounts branch also carries a redirect
    // from /expenses to /accounts.
    std::vector<std::vector<RouteNode>> tabs;
    tabs.push_back({RouteNode::page(homePath, homeScreen)});
    tabs.push_back({RouteNode::page(u"/patients"_s, patientsScreen)});
    tabs.push_back({RouteNode::page(u"/appointments"_s, appointmentsScreen)});
    tabs.push_back({RouteNode::page(u"/accounts"_s, accountsScreen),
                    RouteNode::redirect(u"/expenses"_s, u"/accounts"_s)});

    // These are the children of AppShell: the tabbed MainShell first, then full pages outside the
    // tabs, and last a fallback that builds a NotFoundPage.
    std::vector<RouteNode> signedIn;
    signedIn.push_back(
        RouteNode::branches([](BranchShell *shell, QWidget *frameParent)
                                -> QWidget * { return new MainShell(shell, frameParent); },
                            std::move(tabs)));
    signedIn.push_back(RouteNode::page(u"/support"_s, supportScreen));
    signedIn.push_back(RouteNode::page(u"/profile"_s, profileScreen));
    signedIn.push_back(RouteNode::page(u"/settings"_s, settingsScreen));
    signedIn.push_back(RouteNode::page(u"/clinics"_s, clinicsScreen));
    signedIn.push_back(RouteNode::page(u"/notifications"_s, notificationsScreen));
    signedIn.push_back(RouteNode::page(u"/analytics"_s, analyticsScreen));
    signedIn.push_back(RouteNode::page(u"/patients/new"_s, newPatientForm));
    signedIn.push_back(RouteNode::page(u"/patients/:id"_s, patientFile, id));
    signedIn.push_back(RouteNode::page(u"/patients/:id/edit"_s, editPatientForm, id));
    signedIn.push_back(RouteNode::page(u"/patients/:id/treatments/new"_s, newTreatmentForm, id));
    signedIn.push_back(
        RouteNode::page(u"/patients/:id/treatments/:tid/edit"_s, editTreatmentForm, idAndTid));
    signedIn.push_back(RouteNode::page(u"/appointments/new"_s, newAppointmentForm));
    signedIn.push_back(RouteNode::page(u"/appointments/:id/edit"_s, editAppointmentForm, id));
    signedIn.push_back(RouteNode::fallback([readSession](const RouteState &, QWidget *pageParent) {
        return new NotFoundPage(readSession, pageParent);
    }));

    RouterConfig config;
    config.initialLocation = splashPath;
    config.redirectLimit = 5;
    config.routes.push_back(RouteNode::page(splashPath, splashScreen));
    config.routes.push_back(RouteNode::page(updatePath, forceUpdateScreen));
    config.routes.push_back(RouteNode::page(loginPath, loginScreen));
    config.routes.push_back(RouteNode::page(registerPath, registerScreen));
    config.routes.push_back(RouteNode::page(forgotPath, forgotPasswordScreen));
    config.routes.push_back(RouteNode::page(completeProfilePath, completeProfileScreen));
    // Every signed-in route lives under AppShell, while the public pages above sit beside it at
    // the top level.
    config.routes.push_back(
        RouteNode::shell([](QWidget *navigator, QWidget *frameParent)
                             -> QWidget * { return new AppShell(navigator, frameParent); },
                         std::move(signedIn)));

    config.redirect = [readSession](const RouteState &state) {
        return redirectFor(readSession(), state.path);
    };
    config.errorPage = [readSession](const RouteState &, QWidget *pageParent) {
        return new NotFoundPage(readSession, pageParent);
    };
    // Back is refused only on splash, update and login.
    config.backAllowed = [](const RouteState &state) {
        // Registration and password recovery lie over the sign-in page and go back to it.
        return state.path != splashPath && state.path != updatePath && state.path != loginPath;
    };
    return new Router(std::move(config), parent);
}

Router *createRouter(SessionController *session, QWidget *parent)
{
    Router *router = createRouter(
        [session = QPointer<SessionController>(session)] {
            // A destroyed controller yields the default snapshot: not ready, so every navigation
            // goes to /splash, with Arabic texts.
            SessionSnapshot snapshot;
            if (!session)
                return snapshot;
            snapshot.ready = session->ready();
            snapshot.needsUpdate = session->settings().needsUpdate();
            snapshot.signedIn = session->user().has_value();
            // user() is dereferenced only after signedIn shows that it holds a value.
            snapshot.profileCompleted = snapshot.signedIn && session->user()->profileCompleted;
            snapshot.isAr = session->isAr();
            return snapshot;
        },
        parent);
    router->refreshOn(session, &SessionController::changed);
    return router;
}
