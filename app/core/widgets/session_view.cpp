/*
 * Gives SessionView's base members their defaults, which return empty or neutral values and do
 * nothing, and adds a private subclass that forwards every call to a SessionController.
 * SessionView::of finds a view through the Lookup above a context object. A published SessionView
 * wins; otherwise one SessionControllerView is made as a direct child of the published controller,
 * named "sessionView", and that same object is returned on later calls. The controller's changed
 * signal is relayed as the view's changed. Every read goes to the controller at call time, so the
 * view holds no copy of the session.
 */
#include "core/widgets/session_view.h"

#include "core/api/start_task.h"
#include "core/state/lookup_lists.h"
#include "core/state/public_settings.h"
#include "core/state/session_controller.h"
#include "lookup/lookup.h"

using namespace Qt::StringLiterals;

namespace {

// The program's view: the session controller, read afresh on every call.
class SessionControllerView final : public SessionView
{
public:
    // The controller is both the QObject parent, which owns the view and deletes it with itself,
    // and the object every call is forwarded to.
    explicit SessionControllerView(SessionController *session)
        : SessionView(session)
        , m_session(session)
    {
        // of() finds an existing view by this exact name among the controller's direct children;
        // if the two differ, every call to of() makes another view.
        setObjectName(u"sessionView"_s);
        // A signal-to-signal connection: each change of the controller re-emits the view's
        // changed, so pages listen only to the view.
        connect(session, &SessionController::changed, this, &SessionView::changed);
    }

    View view() const override
    {
        // Fields not set below keep View's defaults: no user name when nobody is signed in, and an
        // empty clinic name when there is no current clinic.
        View v;
        if (const auto &user = m_session->user())
            v.userName = user->name;
        if (const auto &clinic = m_session->currentClinic())
            v.clinicName = clinic->name;
        v.isAr = m_session->isAr();
        v.appVersion = m_session->settings().appVersion();
        return v;
    }

    std::optional<AppUser> user() const override { return m_session->user(); }
    std::optional<Clinic> currentClinic() const override { return m_session->currentClinic(); }
    MoneyConfig money() const override { return m_session->money(); }
    ThemeMode themeMode() const override { return m_session->themeMode(); }
    bool isAr() const override { return m_session->isAr(); }
    QList<LookupItem> treatmentTypes() const override
    {
        return m_session->lookups().treatmentTypes();
    }
    QList<LookupItem> lifestyleTypes() const override
    {
        return m_session->lookups().lifestyleTypes();
    }
    QList<LookupItem> healthProblemTypes() const override
    {
        return m_session->lookups().healthProblemTypes();
    }
    QJsonObject publicSettings() const override { return m_session->settings().values(); }
    bool serviceOn(QStringView key) const override { return m_session->settings().serviceOn(key); }
    void upsertHealthType(const LookupItem &item) override { m_session->upsertHealthType(item); }

    UpdateInfo updateInfo() const override
    {
        const PublicSettings &settings = m_session->settings();
        // The four fields are copied from the public settings as they stand at this call; a later
        // settings change is not reflected in an UpdateInfo already returned.
        UpdateInfo info;
        info.appVersion = settings.appVersion();
        info.requiredVersion = settings.requiredVersion();
        info.updateUrl = settings.updateUrl();
        info.supportPhone = settings.supportPhone();
        return info;
    }

    void logout() override
    {
        // Nobody waits for it: the session notifies when it is signed out, and the redirect moves
        // the user.
        startTask(m_session->logout(), "sign-out");
    }

    QCoro::Task<> login(std::optional<QString> email,
                        QString password,
                        std::optional<QString> phone) override
    {
        // Nothing of this view is touched after the call: the page may be gone by then.
        return m_session->login(std::move(email), std::move(password), std::move(phone));
    }

    QCoro::Task<> registerAccount(JsonBody body) override
    {
        return m_session->registerAccount(std::move(body));
    }

    QCoro::Task<> completeProfile(JsonBody body) override
    {
        return m_session->completeProfile(std::move(body));
    }

    QCoro::Task<> refreshMe() override { return m_session->refreshMe(); }
    QCoro::Task<> deleteAccount() override { return m_session->deleteAccount(); }
    QCoro::Task<> switchClinic(Clinic clinic) override
    {
        return m_session->switchClinic(std::move(clinic));
    }

    void setLocale(const QString &code) override
    {
        // The task is started and not awaited, so the call returns before the controller's
        // setLocale finishes; setTheme below works the same way.
        startTask(m_session->setLocale(code), "language change");
    }

    void setTheme(ThemeMode mode) override { startTask(m_session->setTheme(mode), "theme change"); }

private:
    SessionController *m_session = nullptr;
};

} // namespace

SessionView::SessionView(QObject *parent)
    : QObject(parent)
{}

SessionView::~SessionView() = default;

// The base defaults let a test view override only what its page reads. Here View{} has isAr true
// and no user.
SessionView::View SessionView::view() const
{
    return {};
}

std::optional<AppUser> SessionView::user() const
{
    return std::nullopt;
}

std::optional<Clinic> SessionView::currentClinic() const
{
    return std::nullopt;
}

MoneyConfig SessionView::money() const
{
    return {};
}

ThemeMode SessionView::themeMode() const
{
    return ThemeMode::Light;
}

// The default goes through view(), so a test that overrides only view() also sets the language.
bool SessionView::isAr() const
{
    return view().isAr;
}

QList<LookupItem> SessionView::treatmentTypes() const
{
    return {};
}

QList<LookupItem> SessionView::lifestyleTypes() const
{
    return {};
}

QList<LookupItem> SessionView::healthProblemTypes() const
{
    return {};
}

QJsonObject SessionView::publicSettings() const
{
    return {};
}

// Every key counts as on unless a subclass says otherwise.
bool SessionView::serviceOn(QStringView) const
{
    return true;
}

void SessionView::upsertHealthType(const LookupItem &) {}

SessionView::UpdateInfo SessionView::updateInfo() const
{
    return {};
}

void SessionView::logout() {}

// The default tasks finish at once without throwing, so a caller that awaits them simply
// continues.
QCoro::Task<> SessionView::login(std::optional<QString>, QString, std::optional<QString>)
{
    co_return;
}

QCoro::Task<> SessionView::registerAccount(JsonBody)
{
    co_return;
}

QCoro::Task<> SessionView::completeProfile(JsonBody)
{
    co_return;
}

QCoro::Task<> SessionView::refreshMe()
{
    co_return;
}

QCoro::Task<> SessionView::deleteAccount()
{
    co_return;
}

QCoro::Task<> SessionView::switchClinic(Clinic)
{
    co_return;
}

void SessionView::setLocale(const QString &) {}

void SessionView::setTheme(ThemeMode) {}

// With no view above the context the answer is Arabic. For example, an object outside any lookup
// gives of() == null, so the result is true.
bool SessionView::isArOf(const QObject *context)
{
    const SessionView *view = of(context);
    return !view || view->isAr();
}

// Order of the search: no Lookup gives null; a published SessionView is returned as it is; no
// SessionController gives null; otherwise the controller's existing view is reused or a new one is
// made.
SessionView *SessionView::of(const QObject *context)
{
    Lookup *found = Lookup::of(context);
    if (!found)
        return nullptr;
    if (found->has<SessionView>())
        return found->get<SessionView>();
    if (!found->has<SessionController>())
        return nullptr;
    auto *session = found->get<SessionController>();
    // Only direct children are searched, so a SessionControllerView made for some other object
    // lower in the controller's tree is not reused.
    if (auto *existing = session->findChild<SessionControllerView *>(u"sessionView"_s,
                                                                     Qt::FindDirectChildrenOnly))
        return existing;
    // The new view is parented to the session, so it is owned and deleted by the controller and
    // not by the caller; the next call finds it by name.
    return new SessionControllerView(session);
}
