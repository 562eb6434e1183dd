/*
 * Tests how the offline controller decides whether the server is reachable, using a fake
 * connectivity source and, in the last two tests, the platform source over the messenger. A check
 * first asks the source for interface kinds and then looks up the host under a time limit. Going
 * offline starts a periodic probe that stops on the first successful lookup. Concurrent refreshes
 * share one check, and start() also subscribes to interface changes, each of which triggers a new
 * check.
 */
#include "core/offline/offline_controller.h"
#include "core/offline/platform_connectivity.h"

#include "engine/channels.h"
#include "engine/messenger.h"
#include "net_test_helpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The fixture keeps a raw pointer to the fake source after handing ownership to the controller.
// That pointer is valid only while the controller lives.
struct Watch
{
    Watch()
    {
        auto fake = std::make_unique<FakeConnectivity>();
        source = fake.get();
        controller = std::make_unique<OfflineController>(std::move(fake), u"localhost"_s);
        // A 50 ms probe interval and a 100 ms lookup limit keep the tests fast. The 400 ms lookup
        // row relies on the limit being shorter than the lookup.
        controller->setTimings({.probeInterval = 50ms, .lookupLimit = 100ms});
    }

    FakeConnectivity *source = nullptr;
    std::unique_ptr<OfflineController> controller;
};

} // namespace

class TestOfflineController final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reachability_data();
    void reachability();
    void oneCheckAtATime();
    void probeRunsOnlyWhileOfflineAndStopsOnFirstSuccess();
    void markingNotifiesOnlyRealChanges();
    void startWithoutAWatchStaysOnline();
    void interfaceChangesTriggerACheck();
    void connectivityChannelOverTheMessenger_data();
    void connectivityChannelOverTheMessenger();
    void connectivityEventsOverTheMessengerTriggerACheck();
};

void TestOfflineController::reachability_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("kindsFail");
    QTest::addColumn<bool>("resolvable");
    QTest::addColumn<std::chrono::milliseconds>("lookupTime");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<int>("lookups");

    // If every interface is "none", or there are no interfaces at all, the result is offline with
    // no host lookup (0 lookups). An interface of another kind leads to one lookup, and that
    // lookup decides.
    QTest::newRow("every interface none")
        << QStringList{u"none"_s, u"none"_s} << false << true << 0ms << true << 0;
    QTest::newRow("no interfaces") << QStringList{} << false << true << 0ms << true << 0;
    QTest::newRow("wifi, host resolves")
        << QStringList{u"wifi"_s} << false << true << 0ms << false << 1;
    QTest::newRow("ethernet, host unknown")
        << QStringList{u"none"_s, u"ethernet"_s} << false << false << 0ms << true << 1;
    // A 400 ms lookup against the 100 ms limit counts as unreachable.
    QTest::newRow("wifi, lookup times out")
        << QStringList{u"wifi"_s} << false << true << 400ms << true << 1;
    // When the source fails to report kinds, the lookup alone decides.
    QTest::newRow("platform cannot tell, lookup decides")
        << QStringList{} << true << true << 0ms << false << 1;
}

void TestOfflineController::reachability()
{
    QFETCH(QStringList, kinds);
    QFETCH(bool, kindsFail);
    QFETCH(bool, resolvable);
    QFETCH(std::chrono::milliseconds, lookupTime);
    QFETCH(bool, offline);
    QFETCH(int, lookups);
    Watch watch;
    watch.source->kinds = kinds;
    watch.source->kindsFail = kindsFail;
    watch.source->resolvable = resolvable;
    watch.source->lookupTime = lookupTime;
    // The controller starts online, so offlineChanged fires once only in the rows that end
    // offline.
    QSignalSpy changes(watch.controller.get(), &OfflineController::offlineChanged);

    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(watch.controller->refresh());
    // 350 ms is below the 400 ms slow lookup, so passing proves the check stopped at the limit.
    QVERIFY(clock.elapsed() < 350); // the lookup limit, not the lookup, ends a slow check
    QCOMPARE(watch.controller->isOffline(), offline);
    QCOMPARE(watch.source->lookupCalls, lookups);
    QCOMPARE(changes.size(), offline ? 1 : 0);
    // Probing runs exactly when the result is offline.
    QCOMPARE(watch.controller->isProbing(), offline);
}

void TestOfflineController::oneCheckAtATime()
{
    Watch watch;
    watch.source->lookupTime = 60ms;
    QSignalSpy finished(watch.controller.get(), &OfflineController::checkFinished);

    // Three refreshes started before the first finishes share one check. They can be awaited in
    // any order, and they cause one lookup and one checkFinished.
    auto first = watch.controller->refresh();
    auto second = watch.controller->refresh();
    auto third = watch.controller->refresh();
    QCoro::waitFor(std::move(third));
    QCoro::waitFor(std::move(first));
    QCoro::waitFor(std::move(second));
    QCOMPARE(watch.source->lookupCalls, 1);
    QCOMPARE(finished.size(), 1);

    // Once the shared check has finished, a new refresh runs its own lookup.
    QCoro::waitFor(watch.controller->refresh());
    QCOMPARE(watch.source->lookupCalls, 2);
}

void TestOfflineController::probeRunsOnlyWhileOfflineAndStopsOnFirstSuccess()
{
    Watch watch;
    watch.source->resolvable = false;
    QVERIFY(!watch.controller->isProbing());
    watch.controller->markOffline();
    QVERIFY(watch.controller->isProbing());

    // While the host stays unresolvable, the probe keeps retrying every interval.
    QTRY_VERIFY_WITH_TIMEOUT(watch.source->lookupCalls >= 2, 2000);
    QVERIFY(watch.controller->isOffline());

    QSignalSpy changes(watch.controller.get(), &OfflineController::offlineChanged);
    watch.source->resolvable = true;
    QTRY_VERIFY_WITH_TIMEOUT(!watch.controller->isOffline(), 2000);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().first().toBool(), false);
    QVERIFY(!watch.controller->isProbing());
    const int lookups = watch.source->lookupCalls;
    // 200 ms spans four probe intervals; no further lookup shows the probe stopped after its
    // success.
    QTest::qWait(200);
    QCOMPARE(watch.source->lookupCalls, lookups);
}

void TestOfflineController::markingNotifiesOnlyRealChanges()
{
    Watch watch;
    watch.source->resolvable = false;
    QSignalSpy changes(watch.controller.get(), &OfflineController::offlineChanged);

    // Marking the state it already has emits nothing, so only the first markOffline and the final
    // markOnline count.
    watch.controller->markOnline();
    QCOMPARE(changes.size(), 0);
    watch.controller->markOffline();
    watch.controller->markOffline();
    QCOMPARE(changes.size(), 1);
    QVERIFY(watch.controller->isProbing());
    watch.controller->markOnline();
    QCOMPARE(changes.size(), 2);
    QVERIFY(!watch.controller->isProbing());
}

// When the source cannot start watching, start leaves the controller online and not probing, even
// though the only interface is "none".
void TestOfflineController::startWithoutAWatchStaysOnline()
{
    Watch watch;
    watch.source->watchFails = true;
    watch.source->kinds = {u"none"_s};
    QCoro::waitFor(watch.controller->start());
    QVERIFY(!watch.controller->isOffline());
    QVERIFY(!watch.controller->isProbing());
    QVERIFY(!watch.source->watching);
}

void TestOfflineController::interfaceChangesTriggerACheck()
{
    Watch watch;
    QCoro::waitFor(watch.controller->start());
    QVERIFY(watch.source->watching);
    QVERIFY(!watch.controller->isOffline());

    watch.source->kinds = {u"none"_s};
    watch.source->changeInterfaces();
    QTRY_VERIFY_WITH_TIMEOUT(watch.controller->isOffline(), 1000);

    // Destroys the controller while it is offline and so probing, with the fake source it owns
    // still in use.
    watch.controller.reset();
}

void TestOfflineController::connectivityChannelOverTheMessenger_data()
{
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<bool>("offline");

    // With the plugin answering, the reported kinds decide as with the fake source.
    QTest::newRow("nothing connected") << true << QStringList{u"none"_s} << true;
    QTest::newRow("wifi") << true << QStringList{u"wifi"_s} << false;
    // Nobody answers the channel: the lookup of localhost alone decides.
    QTest::newRow("no plugin") << false << QStringList{} << false;
}

void TestOfflineController::connectivityChannelOverTheMessenger()
{
    QFETCH(bool, answered);
    QFETCH(QStringList, kinds);
    QFETCH(bool, offline);
    Messenger messenger;
    QObject plugin;
    if (answered) {
        // The handler answers only the check method with the row's kinds; any other method is
        // reported as not implemented. The stream handler accepts listeners and does nothing.
        messenger.setMethodHandler(Channels::Connectivity::method.toString(),
                                   &plugin,
                                   [kinds](const MethodCall &call, MethodResponder responder) {
                                       if (call.method == Channels::Connectivity::check)
                                           responder.success(kinds);
                                       else
                                           responder.notImplemented();
                                   });
        messenger.setStreamHandler(Channels::Connectivity::events.toString(),
                                   &plugin,
                                   {[](const QVariant &, EventSink) {}, [] {}});
    }

    // PlatformConnectivity reaches the plugin only through the messenger's connectivity channels.
    OfflineController controller(std::make_unique<PlatformConnectivity>(&messenger), u"localhost"_s);
    QCoro::waitFor(controller.start());
    QCOMPARE(controller.isOffline(), offline);
}

// Connectivity events pushed through the stream make the controller check again.
void TestOfflineController::connectivityEventsOverTheMessengerTriggerACheck()
{
    Messenger messenger;
    QObject plugin;
    QStringList kinds{u"ethernet"_s};
    std::optional<EventSink> sink;
    messenger.setMethodHandler(Channels::Connectivity::method.toString(),
                               &plugin,
                               [&kinds](const MethodCall &, MethodResponder responder) {
                                   responder.success(kinds);
                               });
    messenger.setStreamHandler(Channels::Connectivity::events.toString(),
                               &plugin,
                               {[&sink](const QVariant &, EventSink events) { sink = events; },
                                [&sink] { sink.reset(); }});

    OfflineController controller(std::make_unique<PlatformConnectivity>(&messenger), u"localhost"_s);
    QCoro::waitFor(controller.start());
    QVERIFY(!controller.isOffline());
    // Waits until the controller has subscribed, which may happen after start() returns.
    QTRY_VERIFY(sink.has_value());

    kinds = {u"none"_s};
    sink->success(kinds);
    QTRY_VERIFY_WITH_TIMEOUT(controller.isOffline(), 2000);
}

QTEST_GUILESS_MAIN(TestOfflineController)
#include "tst_offline_controller.moc"
