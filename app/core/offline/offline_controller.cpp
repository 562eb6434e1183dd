#include "core/offline/offline_controller.h"

#include "core/api/app_log.h"
#include "core/api/start_task.h"
#include "core/offline/connectivity_source.h"
#include "core/offline/platform_connectivity.h"
#include "core/utils/owner_guard.h"

#include <QCoroSignal>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

OfflineController::OfflineController(QObject *parent)
    : OfflineController(std::make_unique<PlatformConnectivity>(),
                        QString::fromUtf8(QUILLARA_REACHABILITY_HOST),
                        parent)
{}

OfflineController::OfflineController(std::unique_ptr<ConnectivitySource> source,
                                     QString reachabilityHost,
                                     QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_reachabilityHost(std::move(reachabilityHost))
    , m_probe(new QTimer(this))
{
    m_probe->setInterval(m_timings.probeInterval);
    // A tick that finds a check in flight joins it, so checks never pile up.
    connect(m_probe, &QTimer::timeout, this, [this] { startTask(refresh(), "connectivity check"); });
    connect(m_source.get(), &ConnectivitySource::interfacesChanged, this, [this] {
        if (m_watching)
            startTask(refresh(), "connectivity check");
    });
}

OfflineController::~OfflineController()
{
    m_probe->stop();
    if (m_watching)
        m_source->unwatchInterfaces();
    // Callers that joined a check in flight must not wait for ever.
    if (m_refreshInFlight)
        Q_EMIT checkFinished();
}

bool OfflineController::isProbing() const
{
    return m_probe->isActive();
}

void OfflineController::setTimings(Timings timings)
{
    m_timings = timings;
    m_probe->setInterval(m_timings.probeInterval);
}

QCoro::Task<void> OfflineController::start()
{
    const OwnerGuard self(this);
    co_await refresh();
    if (!self)
        co_return;
    bool watching = false;
    try {
        co_await m_source->watchInterfaces();
        watching = true;
    } catch (const std::exception &) {
        qCInfo(lcApi) << "no connectivity watch:" << failureKind(std::current_exception());
    }
    if (!self)
        co_return;
    if (watching) {
        m_watching = true;
        co_return;
    }
    // Without a watch the program counts as online until a request fails.
    stopProbe();
    setOffline(false);
}

QCoro::Task<void> OfflineController::refresh()
{
    if (m_refreshInFlight) {
        auto joined = qCoro(this, &OfflineController::checkFinished);
        co_await joined;
        co_return;
    }
    const OwnerGuard self(this);
    m_refreshInFlight = true;
    co_await doRefresh();
    if (!self)
        co_return;
    m_refreshInFlight = false;
    Q_EMIT checkFinished();
}

QCoro::Task<void> OfflineController::doRefresh()
{
    const OwnerGuard self(this);
    const bool offline = !co_await isReachable();
    if (!self)
        co_return;
    if (offline != m_offline) {
        m_offline = offline;
        Q_EMIT offlineChanged(m_offline);
        if (!self)
            co_return;
        if (m_offline)
            ensureProbe();
        else
            stopProbe();
    } else if (m_offline) {
        ensureProbe();
    }
}

QCoro::Task<bool> OfflineController::isReachable()
{
    const OwnerGuard self(this);
    // The interface list only saves a lookup when nothing is connected. When the platform cannot
    // tell, the lookup alone decides; otherwise one failed request would leave the program
    // offline for good on a system without the connectivity service.
    std::optional<QStringList> kinds;
    try {
        kinds = co_await m_source->interfaceKinds();
    } catch (const std::exception &) {
        qCDebug(lcApi) << "no interface list:" << failureKind(std::current_exception());
    }
    if (!self)
        co_return false;
    if (kinds) {
        const bool nothingConnected = std::all_of(kinds->cbegin(),
                                                  kinds->cend(),
                                                  [](const QString &kind) {
                                                      return kind == u"none"_s;
                                                  });
        if (nothingConnected)
            co_return false;
    }
    const bool resolves = co_await m_source->resolves(m_reachabilityHost, m_timings.lookupLimit);
    if (!self || !resolves || !m_serverProbe)
        co_return resolves;
    co_return co_await m_serverProbe();
}

void OfflineController::markOffline()
{
    if (!m_offline) {
        m_offline = true;
        Q_EMIT offlineChanged(true);
    }
    ensureProbe();
}

void OfflineController::markOnline()
{
    if (!m_offline)
        return;
    m_offline = false;
    stopProbe();
    Q_EMIT offlineChanged(false);
}

void OfflineController::setOffline(bool offline)
{
    if (m_offline == offline)
        return;
    m_offline = offline;
    Q_EMIT offlineChanged(m_offline);
}

void OfflineController::ensureProbe()
{
    if (!m_probe->isActive())
        m_probe->start();
}

void OfflineController::stopProbe()
{
    m_probe->stop();
}
