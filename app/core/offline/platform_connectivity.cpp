#include "core/offline/platform_connectivity.h"

#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"

#include <QCoroSignal>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {

// One host-name lookup with a time limit. It lives on its own, not as a child of the source, so
// a lookup always ends (by its answer or by its timer) even when the watch went away meanwhile.
class HostLookup final : public QObject
{
    Q_OBJECT

public:
    void start(const QString &hostName, std::chrono::milliseconds limit)
    {
        QTimer::singleShot(limit, this, [this] {
            if (m_lookupId >= 0)
                QHostInfo::abortHostLookup(m_lookupId);
            finish(false);
        });
        m_lookupId = QHostInfo::lookupHost(hostName, this, [this](const QHostInfo &info) {
            const QList<QHostAddress> addresses = info.addresses();
            finish(info.error() == QHostInfo::NoError
                   && std::any_of(addresses.cbegin(),
                                  addresses.cend(),
                                  [](const QHostAddress &address) { return !address.isNull(); }));
        });
    }

    bool isDone() const { return m_done; }
    bool result() const { return m_result; }

Q_SIGNALS:
    void finished();

private:
    void finish(bool result)
    {
        if (m_done)
            return;
        m_done = true;
        m_result = result;
        Q_EMIT finished();
    }

    int m_lookupId = -1;
    bool m_done = false;
    bool m_result = false;
};

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

Messenger *currentMessenger()
{
    const EngineContext *context = EngineContext::current();
    return context ? context->messenger() : nullptr;
}

} // namespace

PlatformConnectivity::PlatformConnectivity(QObject *parent)
    : PlatformConnectivity(currentMessenger(), parent)
{}

PlatformConnectivity::PlatformConnectivity(Messenger *messenger, QObject *parent)
    : ConnectivitySource(parent)
    , m_messenger(messenger)
{}

PlatformConnectivity::~PlatformConnectivity() = default;

QCoro::Task<QStringList> PlatformConnectivity::interfaceKinds()
{
    const QPointer<Messenger> messenger = m_messenger;
    if (!messenger)
        throw std::runtime_error("no messenger");
    // Nothing of this object is touched after the call: the watch may be gone by then.
    QString channel = Channels::Connectivity::method.toString();
    QString method = Channels::Connectivity::check.toString();
    QVariant noArguments;
    const MethodResult result = co_await messenger->call(std::move(channel),
                                                         std::move(method),
                                                         std::move(noArguments));
    if (!result.isSuccess())
        throw std::runtime_error("connectivity check failed");
    co_return result.value().toStringList();
}

QCoro::Task<void> PlatformConnectivity::watchInterfaces()
{
    const QString channel = Channels::Connectivity::events.toString();
    if (!m_messenger || !m_messenger->hasStreamHandler(channel))
        throw std::runtime_error("no connectivity watch");
    if (!m_subscription) {
        m_subscription = m_messenger->listen(channel, {}, this);
        connect(m_subscription, &EventSubscription::event, this, [this](const QVariant &) {
            Q_EMIT interfacesChanged();
        });
    }
    co_return;
}

void PlatformConnectivity::unwatchInterfaces()
{
    delete m_subscription;
    m_subscription = nullptr;
}

QCoro::Task<bool> PlatformConnectivity::resolves(QString hostName, std::chrono::milliseconds limit)
{
    const std::unique_ptr<HostLookup, DeleteLater> lookup(new HostLookup);
    lookup->start(hostName, limit);
    if (!lookup->isDone()) {
        auto finished = qCoro(lookup.get(), &HostLookup::finished);
        co_await finished;
    }
    co_return lookup->result();
}

#include "platform_connectivity.moc"
