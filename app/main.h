#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class ApiClient;
class AppFrame;
class AuthRepositoryImpl;
class DataRefresh;
class EngineContext;
class Lookup;
class NotificationInbox;
class QuillaraAppState;
class Router;
class SessionController;

// The application's start, run by the engine: brings up push messaging, then builds QuillaraApp
// into context.rootView(). Throws when the application cannot start; the entry point then reports
// the failure to the engine.
void appMain(EngineContext &context);

// How the root makes the server client and the session. The program leaves both empty (the
// user's own stores, the platform's connectivity watch); tests give isolated ones.
struct QuillaraAppSetup
{
    std::function<std::unique_ptr<ApiClient>()> makeApi;
    std::function<std::unique_ptr<SessionController>(ApiClient *, AuthRepositoryImpl *)> makeSession;
};

// The root of the application: it creates the long-lived objects once, publishes them to every
// screen for lookup by type, starts the session's restore in the background and frames the
// router's pages (title, theme, language, offline banner), re-applying the frame in place
// whenever the session changes.
class QuillaraApp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuillaraApp)

public:
    explicit QuillaraApp(QWidget *parent = nullptr);
    explicit QuillaraApp(QuillaraAppSetup setup, QWidget *parent = nullptr);
    ~QuillaraApp() override;

    ApiClient *api() const;
    DataRefresh *dataRefresh() const;
    SessionController *session() const;
    NotificationInbox *inbox() const;
    Router *router() const;
    Lookup *lookup() const;
    AppFrame *frame() const;

private:
    std::unique_ptr<QuillaraAppState> m_state;
};
