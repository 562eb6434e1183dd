/*
 * Adapts the program's SessionController to the PatientsSession interface the patient pages read,
 * and finds the session a widget should use. of() first takes a PatientsSession published in the
 * widget's lookup. Failing that, it wraps the published SessionController in a
 * SessionControllerSource. That source is made on the first request as a child of the controller
 * and found again by its object name afterwards. Each read goes straight to the controller, and
 * the controller's changed signal is passed on as the source's own changed.
 */
#include "features/patients/patients_session.h"

#include "core/auth/session_controller.h"
#include "core/push/notification_inbox.h" // before the session, which needs it complete

#include <lookup/lookup.h>

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// The program's source, read afresh on every call.
class SessionControllerSource final : public PatientsSession
{
public:
    // The controller is the QObject parent, so the source lives and dies with it and no caller has
    // to delete what of() returns.
    explicit SessionControllerSource(SessionController *session)
        : PatientsSession(session)
        , m_session(session)
    {
        // of() looks the source up by this exact name; if the two names differ, every call would
        // make another source.
        setObjectName(u"patientsSessionSource"_s);
        connect(session, &SessionController::changed, this, &PatientsSession::changed);
    }

    bool isAr() const override { return m_session->isAr(); }
    QList<LookupItem> treatmentTypes() const override { return m_session->treatmentTypes(); }
    QList<LookupItem> lifestyleTypes() const override { return m_session->lifestyleTypes(); }
    QList<LookupItem> healthProblemTypes() const override
    {
        return m_session->healthProblemTypes();
    }
    bool serviceOn(QStringView key) const override { return m_session->serviceOn(key); }
    void upsertHealthType(const LookupItem &item) override { m_session->upsertHealthType(item); }

private:
    SessionController *m_session = nullptr;
};

} // namespace

PatientsSession::PatientsSession(QObject *parent)
    : QObject(parent)
{}

PatientsSession::~PatientsSession() = default;

PatientsSession *PatientsSession::of(const QWidget *context)
{
    Lookup *found = Lookup::of(context);
    if (!found)
        return nullptr;
    if (found->has<PatientsSession>())
        return found->get<PatientsSession>();
    if (!found->has<SessionController>())
        return nullptr;
    auto *session = found->get<SessionController>();
    // Only direct children are searched, which is where the constructor puts the source, so
    // repeated calls return the same object.
    if (auto *existing = session->findChild<SessionControllerSource *>(u"patientsSessionSource"_s,
                                                                       Qt::FindDirectChildrenOnly))
        return existing;
    return new SessionControllerSource(session);
}
