#pragma once

#include "core/utils/money_config.h"

#include <QObject>
#include <QString>
#include <QStringView>

class QWidget;

// What the home dashboard and the analytics page read of the session: the language, the
// signed-in user's name, the current clinic's name and money settings, and the service switches
// of the server's public settings. The program's source is the SessionController; tests publish
// a source of their own in the lookup.
class DashboardSession : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardSession)

public:
    explicit DashboardSession(QObject *parent = nullptr);
    ~DashboardSession() override;

    virtual bool isAr() const = 0;
    // Empty when no user is signed in.
    virtual QString userName() const = 0;
    // Empty without a current clinic.
    virtual QString clinicName() const = 0;
    virtual MoneyConfig money() const = 0;
    // On when the public settings lack the key, else only for true, 1 and "1".
    virtual bool serviceOn(QStringView key) const = 0;

    // A DashboardSession published in the lookup, else one over the published SessionController
    // (made once, owned by it); null when neither is there.
    static DashboardSession *of(const QWidget *context);

Q_SIGNALS:
    void changed();
};
