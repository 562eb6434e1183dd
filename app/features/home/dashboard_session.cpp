/*
 * Adapts the program's SessionController to DashboardSession. of() checks the widget's Lookup: a
 * published DashboardSession wins. Otherwise one adapter is made over the SessionController, as
 * its child, and found again by object name on later calls. Every read forwards to the controller,
 * so values are never cached, and its changed signal is relayed.
 */
#include "features/home/dashboard_session.h"

#include "core/state/notification_inbox.h" // before the session, which needs it complete
#include "core/state/session_controller.h"

#include <lookup/lookup.h>

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The program's source, read afresh on every call.
class SessionControllerSource final : public DashboardSession
{
public:
    // Parenting to the session makes the controller own and delete the adapter. The object name is
    // what of() searches for.
    explicit SessionControllerSource(SessionController *session)
        : DashboardSession(session)
        , m_session(session)
    {
        setObjectName(u"dashboardSessionSource"_s);
        // Signal-to-signal connection: each change of the controller re-emits
        // DashboardSession::changed.
        connect(session, &SessionController::changed, this, &DashboardSession::changed);
    }

    bool isAr() const override { return m_session->isAr(); }
    QString userName() const override
    {
        return m_session->user() ? m_session->user()->name : QString();
    }
    QString clinicName() const override
    {
        return m_session->currentClinic() ? m_session->currentClinic()->name : QString();
    }
    MoneyConfig money() const override { return m_session->money(); }
    bool serviceOn(QStringView key) const override { return m_session->serviceOn(key); }

private:
    SessionController *m_session = nullptr;
};

} // namespace

DashboardSession::DashboardSession(QObject *parent)
    : QObject(parent)
{}

DashboardSession::~DashboardSession() = default;

DashboardSession *DashboardSession::of(const QWidget *context)
{
    Lookup *found = Lookup::of(context);
    if (!found)
        return nullptr;
    if (found->has<DashboardSession>())
        return found->get<DashboardSession>();
    if (!found->has<SessionController>())
        return nullptr;
    auto *session = found->get<SessionController>();
    if (auto *existing = session->findChild<SessionControllerSource *>(u"dashboardSessionSource"_s,
                                                                       Qt::FindDirectChildrenOnly))
        return existing;
    return new SessionControllerSource(session);
}
