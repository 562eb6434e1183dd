#include "main.h"

#include "app_frame.h"
#include "app_router.h"
#include "core/api/api_client.h"
#include "core/api/start_task.h"
#include "core/offline/offline_controller.h"
#include "core/push/push_service.h"
#include "core/state/data_refresh.h"
#include "core/state/notification_inbox.h" // before the session, which needs it complete
#include "core/state/session_controller.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/desktop_assets.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/patient_repository_impl.h"
#include "engine/engine_context.h"
#include "lookup/lookup.h"

#include <QCoroTask>
#include <QVBoxLayout>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A field of the root state: set once when the state starts; setting it again is a mistake.
template<class T>
class AssignedOnce
{
public:
    void assign(T value)
    {
        Q_ASSERT_X(!m_assigned, "QuillaraAppState", "a field of the root state is assigned once");
        m_value = std::move(value);
        m_assigned = true;
    }
    const T &value() const { return m_value; }

private:
    T m_value{};
    bool m_assigned = false;
};

template<class T>
T *get(const AssignedOnce<std::unique_ptr<T>> &field)
{
    return field.value().get();
}

FrameSettings frameSettingsOf(const SessionController &session)
{
    FrameSettings settings;
    settings.dark = session.themeMode() == ThemeMode::Dark;
    settings.language = session.language();
    return settings;
}

} // namespace

// The root's state: the five long-lived objects (and the account calls the session stands on),
// created in this order and owned for the whole run.
class QuillaraAppState final
{
public:
    AssignedOnce<std::unique_ptr<ApiClient>> api;
    AssignedOnce<std::unique_ptr<DataRefresh>> dataRefresh;
    AssignedOnce<std::unique_ptr<AuthRepositoryImpl>> authRepository;
    AssignedOnce<std::unique_ptr<SessionController>> session;
    AssignedOnce<std::unique_ptr<NotificationInbox>> inbox;
    AssignedOnce<Router *> router;
    // Declared last so it goes first: nothing can be looked up once the objects start to go.
    std::unique_ptr<Lookup> lookup;
    AppFrame *frame = nullptr;
};

QuillaraApp::QuillaraApp(QWidget *parent)
    : QuillaraApp(QuillaraAppSetup(), parent)
{}

QuillaraApp::QuillaraApp(QuillaraAppSetup setup, QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_unique<QuillaraAppState>())
{
    setObjectName(u"quillaraApp"_s);
    pressButtonsWithEnter(this);
    QuillaraAppState &state = *m_state;

    state.api.assign(setup.makeApi ? setup.makeApi() : std::make_unique<ApiClient>());
    ApiClient *api = get(state.api);

    state.dataRefresh.assign(std::make_unique<DataRefresh>());
    api->setOnDataChanged([refresh = QPointer<DataRefresh>(get(state.dataRefresh))] {
        if (refresh)
            refresh->bump();
    });

    state.authRepository.assign(std::make_unique<AuthRepositoryImpl>(api));
    state.session.assign(setup.makeSession
                             ? setup.makeSession(api, get(state.authRepository))
                             : std::make_unique<SessionController>(api, get(state.authRepository)));
    SessionController *session = get(state.session);

    state.inbox.assign(std::make_unique<NotificationInbox>(api));
    NotificationInbox *inbox = get(state.inbox);
    session->setInbox(inbox);

    // Published before the router builds its first page, so that page already finds them.
    state.lookup = std::make_unique<Lookup>();
    Lookup *lookup = state.lookup.get();
    lookup->publish<HttpClient>(api);
    lookup->publish<ApiClient>(api);
    lookup->publish<AuthRepository>(get(state.authRepository));
    lookup->publishLazily<PatientRepository>(
        [] { return std::make_unique<PatientRepositoryImpl>(); });
    lookup->publish<SessionController>(session, &SessionController::changed);
    lookup->publish<NotificationInbox>(inbox, &NotificationInbox::changed);
    lookup->publish<DataRefresh>(get(state.dataRefresh), &DataRefresh::versionChanged);
    lookup->publish<OfflineController>(api->offline(), &OfflineController::offlineChanged);
    lookup->installOn(this);
    Lookup::setGlobal(lookup);

    state.router.assign(createRouter(session, this));

    PushService::instance().setMessageCallback([inbox = QPointer<NotificationInbox>(inbox)] {
        if (inbox)
            startTask(inbox->refresh(), "unread count");
    });

    state.frame = new AppFrame(state.router.value(), api->offline(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(state.frame);
    state.frame->apply(frameSettingsOf(*session));
    connect(session, &SessionController::changed, state.frame, [frame = state.frame, session] {
        frame->apply(frameSettingsOf(*session));
    });

    // The first frame is drawn while the session is restored, in the stored language and theme
    // (the restore reads them before it first waits).
    startTask(session->bootstrap(), "session start-up");
    state.frame->apply(frameSettingsOf(*session));
}

QuillaraApp::~QuillaraApp()
{
    QuillaraAppState &state = *m_state;
    // The inbox is the one object let go explicitly: it stops observing the life-cycle.
    if (NotificationInbox *inbox = get(state.inbox))
        inbox->release();
    PushService::instance().setMessageCallback({});
    // The pages go while everything they may still touch on their way out exists.
    delete state.frame;
    state.frame = nullptr;
}

ApiClient *QuillaraApp::api() const
{
    return get(m_state->api);
}

DataRefresh *QuillaraApp::dataRefresh() const
{
    return get(m_state->dataRefresh);
}

SessionController *QuillaraApp::session() const
{
    return get(m_state->session);
}

NotificationInbox *QuillaraApp::inbox() const
{
    return get(m_state->inbox);
}

Router *QuillaraApp::router() const
{
    return m_state->router.value();
}

Lookup *QuillaraApp::lookup() const
{
    return m_state->lookup.get();
}

AppFrame *QuillaraApp::frame() const
{
    return m_state->frame;
}

void appMain(EngineContext &context)
{
    QWidget *root = context.rootView();
    if (!root)
        throw std::runtime_error("no root view to build into");
    // The splash's logo decodes on the thread pool while the rest of the program is built.
    DesktopAssets::preload(u"assets/images/logo.png"_s);

    // The UI binding is the QApplication the engine runs; platform services are usable already.
    QCoro::waitFor(PushService::instance().init());

    auto *layout = qobject_cast<QVBoxLayout *>(root->layout());
    if (!layout) {
        layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(new QuillaraApp(root));
}
