#include "features/shell/shell_session.h"

#include "core/auth/session_controller.h"
#include "core/push/notification_inbox.h"

#include <lookup/lookup.h>

#include <QWidget>

namespace {

// The program's source: the session controller, read afresh on every call.
class SessionControllerSource final : public ShellSession
{
public:
    explicit SessionControllerSource(SessionController *session)
        : ShellSession(session)
        , m_session(session)
    {
        setObjectName(QStringLiteral("shellSessionSource"));
        connect(session, &SessionController::changed, this, &ShellSession::changed);
    }

    View view() const override
    {
        View v;
        if (const auto &user = m_session->user())
            v.userName = user->name;
        if (const auto &clinic = m_session->currentClinic())
            v.clinicName = clinic->name;
        v.isAr = m_session->isAr();
        v.appVersion = m_session->appVersion();
        return v;
    }

    void logout() override
    {
        // Nobody waits for it: the session notifies when it is signed out, and the redirect moves
        // the user. The task runs to its end on its own.
        m_session->logout();
    }

private:
    SessionController *m_session = nullptr;
};

} // namespace

ShellSession::ShellSession(QObject *parent)
    : QObject(parent)
{}

ShellSession::~ShellSession() = default;

ShellSession *ShellSession::of(const QWidget *context)
{
    Lookup *found = Lookup::of(context);
    if (!found)
        return nullptr;
    if (found->has<ShellSession>())
        return found->get<ShellSession>();
    if (!found->has<SessionController>())
        return nullptr;
    auto *session = found->get<SessionController>();
    if (auto *existing = session->findChild<SessionControllerSource *>(QStringLiteral(
                                                                           "shellSessionSource"),
                                                                       Qt::FindDirectChildrenOnly))
        return existing;
    return new SessionControllerSource(session);
}
