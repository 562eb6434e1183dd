#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class ConnectivitySource;
class QTimer;

// The program's one offline flag. It checks reachability at start and on every change of the
// network interfaces, probes every two seconds while offline, and is also set by the server
// client from the outcome of each request. Listeners hear only real changes of the flag.
class OfflineController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfflineController)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY offlineChanged)

public:
    struct Timings
    {
        std::chrono::milliseconds probeInterval{2000};
        std::chrono::milliseconds lookupLimit{3000};
    };

    // Watches the platform: the connectivity plugin and a DNS lookup of the deployment's
    // reachability host.
    explicit OfflineController(QObject *parent = nullptr);
    // Watches through the given source and looks up the given host (tests).
    OfflineController(std::unique_ptr<ConnectivitySource> source,
                      QString reachabilityHost,
                      QObject *parent = nullptr);
    ~OfflineController() override;

    bool isOffline() const { return m_offline; }
    // True while the periodic probe runs (only while offline).
    bool isProbing() const;

    // One check, then the interface watch. When the platform cannot watch, the program stays
    // online without a watch until a request fails.
    QCoro::Task<void> start();
    // One reachability check; a call while one is in flight joins it.
    QCoro::Task<void> refresh();
    void markOffline();
    void markOnline();

    // Asks the server itself whether it answers (any reply counts). Once set, a check counts the
    // program online only when the network is reachable and the server answers, so a server
    // that is down keeps the flag on however well the name lookup goes.
    using ServerProbe = std::function<QCoro::Task<bool>()>;
    void setServerProbe(ServerProbe probe) { m_serverProbe = std::move(probe); }

    Timings timings() const { return m_timings; }
    void setTimings(Timings timings);

Q_SIGNALS:
    void offlineChanged(bool offline);
    // After each reachability check (the joined ones included).
    void checkFinished();

private:
    QCoro::Task<void> doRefresh();
    QCoro::Task<bool> isReachable();
    void ensureProbe();
    void stopProbe();
    void setOffline(bool offline);

    std::unique_ptr<ConnectivitySource> m_source;
    QString m_reachabilityHost;
    Timings m_timings;
    bool m_offline = false;
    bool m_refreshInFlight = false;
    bool m_watching = false;
    QTimer *m_probe = nullptr;
    ServerProbe m_serverProbe;
};
