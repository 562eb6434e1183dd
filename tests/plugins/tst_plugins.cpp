/*
 * Tests four platform-channel plugins by registering each one on a PluginRegistrar over a
 * Messenger and calling its methods on the channel by name, as the engine would. Pure helpers such
 * as connectivityKinds() and fileSelectorNameFilters() are checked on their own with tables.
 * Plugins that reach the system get replaceable parts instead: an interface list for connectivity
 * and an opener for url_launcher, so no real network state or browser is involved. call() turns
 * the asynchronous invokeMethod into a blocking call with a time limit, and QTEST_MAIN provides
 * the application object the file dialog needs.
 */
#include "engine/channels.h"
#include "engine/messenger.h"
#include "engine/plugin_registrar.h"

#include "plugins/connectivity_plugin.h"
#include "plugins/file_selector_plugin.h"
#include "plugins/firebase_core_plugin.h"
#include "plugins/url_launcher_plugin.h"

#include <QApplication>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class TstPlugins final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void connectivityKindsOfInterfaces_data();
    void connectivityKindsOfInterfaces();
    void connectivityCheckAndChangeStream();
    void urlLauncherRefusesAllButTelAndWeb_data();
    void urlLauncherRefusesAllButTelAndWeb();
    void fileSelectorFilters();
    void fileSelectorCancelGivesNothing();
    void firebaseCoreRecordsTheDefaultApp();

private:
    // Sends one method call and processes events until its reply callback runs. The reply is
    // copied out of an optional, and after 5000 ms without a reply an error result made from
    // "timeout" comes back instead.
    static MethodResult call(Messenger &messenger,
                             QStringView channel,
                             QStringView method,
                             const QVariant &args = {})
    {
        std::optional<MethodResult> result;
        QObject context;
        messenger.invokeMethod(channel.toString(),
                               method.toString(),
                               args,
                               &context,
                               [&](const MethodResult &r) { result = r; });
        // The reply comes through the event loop, so the test has to spin it rather than read the
        // result right away.
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
            return MethodResult::error(u"timeout"_s);
        return *result;
    }
};

namespace {
// Builds one interface record. Interfaces are up and routable unless told otherwise, and only the
// Loopback type is marked as loopback.
NetworkInterfaceInfo iface(const QString &name,
                           QNetworkInterface::InterfaceType type,
                           bool up = true,
                           bool routable = true)
{
    NetworkInterfaceInfo info;
    info.name = name;
    info.type = type;
    info.up = up;
    info.hasRoutableAddress = routable;
    info.loopback = type == QNetworkInterface::Loopback;
    return info;
}
} // namespace

// The rows expect "none" when no interface is up, routable and not loopback. Otherwise they expect
// each kind listed once, in a fixed order rather than in input order.
void TstPlugins::connectivityKindsOfInterfaces_data()
{
    QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
    QTest::addColumn<QStringList>("kinds");

    using I = QNetworkInterface;
    QTest::newRow("nothing") << QList<NetworkInterfaceInfo>{} << QStringList{u"none"_s};
    QTest::newRow("loopback only") << QList{iface(u"lo"_s, I::Loopback)} << QStringList{u"none"_s};
    QTest::newRow("down or unaddressed")
        << QList{iface(u"eth0"_s, I::Ethernet, false), iface(u"wlan0"_s, I::Wifi, true, false)}
        << QStringList{u"none"_s};
    QTest::newRow("ethernet") << QList{iface(u"eth0"_s, I::Ethernet)} << QStringList{u"ethernet"_s};
    // tun0 comes first in the input, yet "wifi" comes before "vpn" in the result, and the two
    // Wi-Fi interfaces give a single entry.
    QTest::newRow("wifi and vpn, each once") << QList{iface(u"tun0"_s, I::Virtual),
                                                      iface(u"wlan0"_s, I::Wifi),
                                                      iface(u"wlan1"_s, I::Wifi)}
                                             << QStringList{u"wifi"_s, u"vpn"_s};
    // tun0 and br0 are both Virtual, yet they map to vpn and other, so the interface name counts
    // as well as its type.
    QTest::newRow("mobile and other")
        << QList{iface(u"wwan0"_s, I::Ppp), iface(u"br0"_s, I::Virtual)}
        << QStringList{u"mobile"_s, u"other"_s};
}

void TstPlugins::connectivityKindsOfInterfaces()
{
    QFETCH(QList<NetworkInterfaceInfo>, interfaces);
    QFETCH(QStringList, kinds);
    QCOMPARE(connectivityKinds(interfaces), kinds);
}

void TstPlugins::connectivityCheckAndChangeStream()
{
    Messenger messenger;
    PluginRegistrar registrar(u"connectivity"_s, &messenger, nullptr);
    quillara_connectivity_plugin_register(&registrar);
    auto *plugin = registrar.findChild<ConnectivityPlugin *>();
    QVERIFY(plugin);
    QList<NetworkInterfaceInfo> network{iface(u"eth0"_s, QNetworkInterface::Ethernet)};
    // The source captures the list by reference, so later changes to it are seen at the next
    // recheck().
    plugin->setInterfaceSource([&] { return network; });

    const MethodResult checked = call(messenger,
                                      Channels::Connectivity::method,
                                      Channels::Connectivity::check);
    QCOMPARE(checked.value().toStringList(), QStringList{u"ethernet"_s});

    // Subscribing sends the current state at once, before any change happens.
    std::unique_ptr<EventSubscription> watch(
        messenger.listen(Channels::Connectivity::events.toString()));
    QSignalSpy events(watch.get(), &EventSubscription::event);
    QTRY_COMPARE(events.size(), 1); // the current state first
    QCOMPARE(events.at(0).at(0).toStringList(), QStringList{u"ethernet"_s});

    plugin->recheck(); // unchanged: nothing sent
    network.clear();
    // Emptying the list turns the state into "none", which sends the second event.
    plugin->recheck();
    QTRY_COMPARE(events.size(), 2);
    QCOMPARE(events.at(1).at(0).toStringList(), QStringList{u"none"_s});
}

// The rows accept only tel: links made of digits with an optional plus, and http or https links
// with a host. Schemes are refused whatever their letter case.
void TstPlugins::urlLauncherRefusesAllButTelAndWeb_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("telephone") << u"tel:+963944123456"_s << true;
    QTest::newRow("whatsapp chat") << u"https://wa.me/963944123456"_s << true;
    QTest::newRow("web") << u"http://example.org/news?id=3"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("javascript, mixed case") << u"JavaScript:alert(1)"_s << false;
    QTest::newRow("mail") << u"mailto:a@b.c"_s << false;
    QTest::newRow("web without host") << u"https:///path"_s << false;
    QTest::newRow("telephone without number") << u"tel:"_s << false;
    QTest::newRow("telephone with letters") << u"tel:call-me"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TstPlugins::urlLauncherRefusesAllButTelAndWeb()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);

    Messenger messenger;
    PluginRegistrar registrar(u"url_launcher"_s, &messenger, nullptr);
    quillara_url_launcher_plugin_register(&registrar);
    auto *plugin = registrar.findChild<UrlLauncherPlugin *>();
    QVERIFY(plugin);
    // The test opener records each link it gets and reports success, so no real handler is
    // started.
    QList<QUrl> opened;
    plugin->setOpener([&](const QUrl &u) {
        opened.append(u);
        return true;
    });

    const QVariantMap args{{u"url"_s, url}};
    // canLaunch and launch must give the same answer, and launch calls the opener only for
    // accepted links.
    QCOMPARE(call(messenger, Channels::UrlLauncher::method, Channels::UrlLauncher::canLaunch, args)
                 .value(),
             QVariant(accepted));
    QCOMPARE(call(messenger, Channels::UrlLauncher::method, Channels::UrlLauncher::launch, args)
                 .value(),
             QVariant(accepted));
    QCOMPARE(opened.size(), accepted ? 1 : 0);

    // The system refusing an accepted link answers false too.
    plugin->setOpener([](const QUrl &) { return false; });
    // For a refused link the opener is never reached, so the answer is false in that case as well.
    QCOMPARE(call(messenger, Channels::UrlLauncher::method, Channels::UrlLauncher::launch, args)
                 .value(),
             QVariant(false));
}

void TstPlugins::fileSelectorFilters()
{
    // Extensions are lowercased and lose a leading dot. An entry holding pattern characters such
    // as "*.exe;x" is dropped, a group left with no extension disappears, and a group without a
    // label is named by its patterns.
    const QVariantList groups{
        QVariantMap{{u"label"_s, u"Images"_s},
                    {u"extensions"_s, QStringList{u"png"_s, u".JPG"_s, u"*.exe;x"_s}}},
        QVariantMap{{u"label"_s, u"Nothing usable"_s}, {u"extensions"_s, QStringList{u"*"_s}}},
        QVariantMap{{u"extensions"_s, QStringList{u"webp"_s}}},
    };
    QCOMPARE(fileSelectorNameFilters(groups),
             QStringList({u"Images (*.png *.jpg)"_s, u"*.webp (*.webp)"_s}));
    // No groups give no filters.
    QVERIFY(fileSelectorNameFilters({}).isEmpty());
}

void TstPlugins::fileSelectorCancelGivesNothing()
{
    Messenger messenger;
    QWidget window;
    // The dialog is looked for among the children of the parent widget, by its object name.
    PluginRegistrar registrar(u"file_selector"_s, &messenger, &window);
    quillara_file_selector_plugin_register(&registrar);

    std::optional<MethodResult> result;
    QObject context;
    messenger.invokeMethod(Channels::FileSelector::method.toString(),
                           Channels::FileSelector::openFiles.toString(),
                           QVariantMap{{u"multiple"_s, true}},
                           &context,
                           [&](const MethodResult &r) { result = r; });
    QFileDialog *dialog = nullptr;
    // The dialog appears only after the call is handled, so the lookup is retried until it
    // succeeds. "multiple" set to true selects ExistingFiles.
    QTRY_VERIFY((dialog = window.findChild<QFileDialog *>(u"fileSelectorDialog"_s)));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);

    // A second dialog is not stacked on the first.
    const MethodResult second = call(messenger,
                                     Channels::FileSelector::method,
                                     Channels::FileSelector::openFiles);
    QCOMPARE(second.errorCode(), u"already_open"_s);

    // Cancelling answers success with an empty list, not an error.
    dialog->reject();
    QTRY_VERIFY(result.has_value());
    QVERIFY(result->isSuccess());
    QVERIFY(result->value().toStringList().isEmpty());
}

void TstPlugins::firebaseCoreRecordsTheDefaultApp()
{
    Messenger messenger;
    PluginRegistrar registrar(u"firebase_core"_s, &messenger, nullptr);
    quillara_firebase_core_plugin_register(&registrar);
    const QStringView channel = Channels::FirebaseCore::method;

    // Before any app is initialised, initializeCore lists no apps.
    QVERIFY(
        call(messenger, channel, Channels::FirebaseCore::initializeCore).value().toList().isEmpty());
    const QVariantMap options{{u"projectId"_s, u"demo"_s}};
    const QVariantMap app = call(messenger,
                                 channel,
                                 Channels::FirebaseCore::initializeApp,
                                 QVariantMap{{u"options"_s, options}})
                                .value()
                                .toMap();
    // The first app is named "[DEFAULT]" and echoes the options it was given.
    QCOMPARE(app.value(u"name"_s).toString(), u"[DEFAULT]"_s);
    QCOMPARE(app.value(u"options"_s).toMap(), options);
    // Initialising again keeps the first record.
    call(messenger,
         channel,
         Channels::FirebaseCore::initializeApp,
         QVariantMap{{u"options"_s, QVariantMap{{u"projectId"_s, u"other"_s}}}});
    const QVariantList apps
        = call(messenger, channel, Channels::FirebaseCore::initializeCore).value().toList();
    QCOMPARE(apps.size(), 1);
    QCOMPARE(apps.at(0).toMap().value(u"options"_s).toMap(), options);
    // A method the plugin does not handle answers not-implemented rather than an error.
    QVERIFY(call(messenger, channel, u"deleteApp").isNotImplemented());
}

// The widgets application made here is what lets the file selector test create a real QFileDialog.
QTEST_MAIN(TstPlugins)
#include "tst_plugins.moc"
