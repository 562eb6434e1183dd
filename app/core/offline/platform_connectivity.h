#pragma once

#include "core/offline/connectivity_source.h"

#include <QPointer>

class EventSubscription;
class Messenger;

// The platform's connectivity: the connectivity plugin over the messenger for the interface kinds
// and their changes, the system's resolver for the host-name lookup. Without a messenger, or when
// nobody answers the channel, interfaceKinds() and watchInterfaces() throw.
class PlatformConnectivity final : public ConnectivitySource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlatformConnectivity)

public:
    // Over the messenger of the current engine context, when there is one.
    explicit PlatformConnectivity(QObject *parent = nullptr);
    explicit PlatformConnectivity(Messenger *messenger, QObject *parent = nullptr);
    ~PlatformConnectivity() override;

    QCoro::Task<QStringList> interfaceKinds() override;
    QCoro::Task<void> watchInterfaces() override;
    void unwatchInterfaces() override;
    QCoro::Task<bool> resolves(QString hostName, std::chrono::milliseconds limit) override;

private:
    QPointer<Messenger> m_messenger;
    EventSubscription *m_subscription = nullptr;
};
