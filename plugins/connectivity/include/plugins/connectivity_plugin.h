#pragma once

#include "plugin_export.h"

#include "engine/messenger.h"

#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class PluginRegistrar;

extern "C" QUILLARA_PLUGIN_EXPORT void quillara_connectivity_plugin_register(
    PluginRegistrar *registrar);

// What the plugin needs to know of one network interface.
struct NetworkInterfaceInfo
{
    QString name;
    QNetworkInterface::InterfaceType type = QNetworkInterface::Unknown;
    bool up = false;
    bool loopback = false;
    bool hasRoutableAddress = false; // an address other than loopback and link-local
};

// The kinds of the active interfaces ("wifi", "ethernet", "mobile", "vpn", "other"), each once,
// in that order; ["none"] when no interface is connected.
QUILLARA_PLUGIN_EXPORT QStringList connectivityKinds(const QList<NetworkInterfaceInfo> &interfaces);
// The system's interfaces as the plugin sees them.
QUILLARA_PLUGIN_EXPORT QList<NetworkInterfaceInfo> systemNetworkInterfaces();

// Answers "check" and streams the kinds whenever they change. The interface source can be
// replaced, so tests can change the network under the plugin.
class QUILLARA_PLUGIN_EXPORT ConnectivityPlugin final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityPlugin)

public:
    using InterfaceSource = std::function<QList<NetworkInterfaceInfo>()>;

    explicit ConnectivityPlugin(PluginRegistrar *registrar);
    ~ConnectivityPlugin() override;

    void setInterfaceSource(InterfaceSource source);
    // Looks at the interfaces again and sends the kinds when they changed.
    void recheck();

    static constexpr int pollIntervalMs = 2000;

private:
    void handle(const MethodCall &call, MethodResponder responder);
    void startWatching(EventSink sink);
    void stopWatching();
    QStringList currentKinds() const;
    void watchSystemReports();

    InterfaceSource m_source;
    QTimer m_poll;
    QStringList m_lastKinds;
    bool m_watchingSystem = false;
    std::function<void(const QStringList &)> m_send;
};
