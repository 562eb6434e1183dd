/*
 * Reports which kinds of network connection the machine has, as a list of names, both on request
 * and as a stream of changes. systemNetworkInterfaces reduces each interface to its name, its
 * hardware type, and flags for up, loopback and a routable address; connectivityKinds turns the
 * usable ones into kind names. While a listener is subscribed, ConnectivityPlugin sends the
 * current list first, then rechecks on a timer and on the system's own change reports, sending
 * only lists that differ from the last one sent. setInterfaceSource can replace the interface
 * source, and a null one restores the system's.
 */
#include "plugins/connectivity_plugin.h"

#include "engine/channels.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include <QNetworkInformation>

using namespace Qt::StringLiterals;

namespace {
// The order matches the names array in connectivityKinds, and KindCount sizes both arrays.
enum Kind { Wifi, Ethernet, Mobile, Vpn, Other, KindCount };

// The hardware type decides first, so a Wi-Fi interface named "tun0" counts as Wifi. Only an
// interface of another type, such as one named "wg0", is judged by its name.
Kind kindOf(const NetworkInterfaceInfo &info)
{
    switch (info.type) {
    case QNetworkInterface::Wifi:
        return Wifi;
    case QNetworkInterface::Ethernet:
        return Ethernet;
    case QNetworkInterface::Ppp:
    case QNetworkInterface::Phonet:
    case QNetworkInterface::Ieee80216:
        return Mobile;
    default:
        break;
    }
    // Tunnels show up as virtual interfaces without a hardware type.
    static const QStringList tunnelPrefixes
        = {u"tun"_s, u"tap"_s, u"wg"_s, u"ipsec"_s, u"vpn"_s, u"ppp"_s};
    for (const QString &prefix : tunnelPrefixes)
        if (info.name.startsWith(prefix))
            return Vpn;
    return Other;
}
} // namespace

// Each kind appears at most once, in enum order, whatever the input order. For example, two Wi-Fi
// adapters and a "wg0" tunnel give [wifi, vpn]. An empty or wholly unusable input gives only none.
QStringList connectivityKinds(const QList<NetworkInterfaceInfo> &interfaces)
{
    bool present[KindCount] = {};
    for (const NetworkInterfaceInfo &info : interfaces) {
        // An interface counts only when it is up, is not loopback, and has a routable address.
        if (!info.up || info.loopback || !info.hasRoutableAddress)
            continue;
        present[kindOf(info)] = true;
    }
    static const QStringView names[KindCount] = {Channels::ConnectivityKind::wifi,
                                                 Channels::ConnectivityKind::ethernet,
                                                 Channels::ConnectivityKind::mobile,
                                                 Channels::ConnectivityKind::vpn,
                                                 Channels::ConnectivityKind::other};
    QStringList kinds;
    for (int k = 0; k < KindCount; ++k)
        if (present[k])
            kinds.append(names[k].toString());
    if (kinds.isEmpty())
        kinds.append(Channels::ConnectivityKind::none.toString());
    return kinds;
}

QList<NetworkInterfaceInfo> systemNetworkInterfaces()
{
    QList<NetworkInterfaceInfo> result;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        NetworkInterfaceInfo info;
        info.name = iface.name();
        info.type = iface.type();
        const auto flags = iface.flags();
        // Up requires both IsUp and IsRunning, so an enabled adapter with no link does not count.
        info.up = flags.testFlag(QNetworkInterface::IsUp)
                  && flags.testFlag(QNetworkInterface::IsRunning);
        info.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            const QHostAddress ip = entry.ip();
            // One address is enough; an interface with only link-local addresses such as fe80::
            // stays unroutable.
            if (!ip.isLoopback() && !ip.isLinkLocal() && !ip.isNull())
                info.hasRoutableAddress = true;
        }
        result.append(info);
    }
    return result;
}

// The registrar, as QObject parent, owns the plugin. The timer is set up here but starts only when
// a listener subscribes.
ConnectivityPlugin::ConnectivityPlugin(PluginRegistrar *registrar)
    : QObject(registrar)
    , m_source(&systemNetworkInterfaces)
{
    m_poll.setInterval(pollIntervalMs);
    connect(&m_poll, &QTimer::timeout, this, &ConnectivityPlugin::recheck);

    registrar->setMethodHandler(Channels::Connectivity::method.toString(),
                                [this](const MethodCall &call, MethodResponder responder) {
                                    handle(call, responder);
                                });
    registrar->setStreamHandler(Channels::Connectivity::events.toString(),
                                StreamHandler{[this](const QVariant &, EventSink sink) {
                                                  startWatching(sink);
                                              },
                                              [this] { stopWatching(); }});
}

// Only the check method is answered; every other method gets notImplemented.
void ConnectivityPlugin::handle(const MethodCall &call, MethodResponder responder)
{
    if (call.method == Channels::Connectivity::check)
        responder.success(currentKinds());
    else
        responder.notImplemented();
}

// A second subscription replaces the earlier sink and restarts the timer. The system reports are
// hooked only once.
void ConnectivityPlugin::startWatching(EventSink sink)
{
    m_send = [sink](const QStringList &kinds) { sink.success(kinds); };
    m_lastKinds = currentKinds();
    m_send(m_lastKinds); // the current state first, then every change
    m_poll.start();
    watchSystemReports();
}

// Clearing m_send makes later rechecks do nothing; the system-report connections stay in place.
void ConnectivityPlugin::stopWatching()
{
    m_poll.stop();
    m_send = nullptr;
}

ConnectivityPlugin::~ConnectivityPlugin() = default;

void ConnectivityPlugin::setInterfaceSource(InterfaceSource source)
{
    // An empty function falls back to the system's interfaces, so m_source is always callable.
    m_source = source ? std::move(source) : InterfaceSource(&systemNetworkInterfaces);
}

QStringList ConnectivityPlugin::currentKinds() const
{
    return connectivityKinds(m_source());
}

void ConnectivityPlugin::watchSystemReports()
{
    // Where the system reports changes itself, react at once; the poll covers the rest. Loaded
    // only once somebody listens, as it costs a round trip to the system's network service.
    if (m_watchingSystem)
        return;
    // Set before the backend is loaded, so a failed load is not tried again.
    m_watchingSystem = true;
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    if (QNetworkInformation *info = QNetworkInformation::instance()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, &ConnectivityPlugin::recheck);
        connect(info,
                &QNetworkInformation::transportMediumChanged,
                this,
                &ConnectivityPlugin::recheck);
    }
}

// Called by both the timer and the system reports. Because connectivityKinds fixes the order, the
// same set of kinds always compares equal, so nothing is sent twice.
void ConnectivityPlugin::recheck()
{
    if (!m_send)
        return;
    const QStringList kinds = currentKinds();
    if (kinds == m_lastKinds)
        return;
    m_lastKinds = kinds;
    m_send(kinds);
}

void quillara_connectivity_plugin_register(PluginRegistrar *registrar)
{
    // A null registrar registers nothing. Otherwise the new plugin belongs to the registrar, which
    // deletes it.
    if (registrar)
        new ConnectivityPlugin(registrar);
}
