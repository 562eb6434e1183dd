#pragma once

#include "core/models/lookup_item.h"

#include <QList>
#include <QObject>

class QWidget;

// What the patient pages read of the session: the language, the clinic's treatment types (all
// ages), the lifestyle and health-problem lists of the medical history and the service switches. The program's source is the SessionController; tests publish a source of their own in
// the lookup. This keeps the session's header out of the widget code.
class PatientsSession : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PatientsSession)

public:
    explicit PatientsSession(QObject *parent = nullptr);
    ~PatientsSession() override;

    virtual bool isAr() const = 0;
    virtual QList<LookupItem> treatmentTypes() const = 0;
    virtual QList<LookupItem> lifestyleTypes() const { return {}; }
    virtual QList<LookupItem> healthProblemTypes() const { return {}; }
    // A service of the server's public settings ("ai_enabled"); on unless they say otherwise.
    virtual bool serviceOn(QStringView key) const
    {
        Q_UNUSED(key);
        return true;
    }
    // Adds a health-problem type the server has just made to the session's list (and its cache).
    virtual void upsertHealthType(const LookupItem &item) { Q_UNUSED(item); }

    // A PatientsSession published in the lookup, else one over the published SessionController
    // (made once, owned by it); null when neither is there.
    static PatientsSession *of(const QWidget *context);

Q_SIGNALS:
    void changed();
};
