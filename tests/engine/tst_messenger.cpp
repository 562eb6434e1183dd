/*
 * Exercises Messenger, which routes method calls and event streams by channel name between callers
 * and handlers, each tied to a QObject context. Calls are answered later through a
 * MethodResponder. The tests check that results, errors and not-implemented reach the caller, and
 * that a handler whose context is deleted is unregistered. They also check that a dropped or
 * throwing handler still gives an error answer, that only the first answer counts, and that a
 * deleted caller gets no callback. For streams they check that one producer run serves every
 * listener, even one that listened before the producer was registered, and that the run is
 * cancelled with its last listener.
 */
#include "engine/messenger.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

class TstMessenger final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersReachTheCaller_data();
    void answersReachTheCaller();
    void channelWithoutHandlerIsNotImplemented();
    void answerNeverArrivesInsideTheCall();
    void handlerGoneWithItsContext();
    void droppedResponderAnswersNoReply();
    void throwingHandlerAnswersError();
    void onlyTheFirstAnswerCounts();
    void callbackSkippedWhenCallerIsGone();
    void coroutineCall();
    void streamServesEarlyListenersAndFansOut();
    void streamCancelsWithLastListener();
    void messengerGoneBeforeSubscription();
};

namespace {
// Waits up to 2 seconds with the event loop running. It returns nullopt if no answer came, so a
// missing answer fails the caller's QVERIFY instead of hanging. The local context object is
// destroyed on return.
std::optional<MethodResult> callAndWait(Messenger &messenger,
                                        const QString &channel,
                                        const QString &method,
                                        const QVariant &args = {})
{
    std::optional<MethodResult> result;
    QObject context;
    messenger.invokeMethod(channel, method, args, &context, [&result](const MethodResult &r) {
        result = r;
    });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 2000))
        return std::nullopt;
    return result;
}
} // namespace

// The kind is carried as an int and compared as an int with the answer's kind.
void TstMessenger::answersReachTheCaller_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("code");

    // echo answers with the call's own arguments, so the value column is both what is sent and
    // what must come back.
    QTest::newRow("result") << u"echo"_s << int(MethodResult::Kind::Success)
                            << QVariant(QVariantMap{{u"a"_s, 1}}) << QString();
    // An error carries no value, so the expected value is an invalid QVariant and the code is the
    // one the handler passes.
    QTest::newRow("error") << u"fail"_s << int(MethodResult::Kind::Error) << QVariant()
                           << u"bad_thing"_s;
    QTest::newRow("unknown method")
        << u"nope"_s << int(MethodResult::Kind::NotImplemented) << QVariant() << QString();
}

void TstMessenger::answersReachTheCaller()
{
    QFETCH(QString, method);
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, code);

    Messenger messenger;
    QObject plugin;
    messenger.setMethodHandler(u"test/channel"_s,
                               &plugin,
                               [](const MethodCall &call, MethodResponder responder) {
                                   if (call.method == u"echo")
                                       responder.success(call.arguments);
                                   else if (call.method == u"fail")
                                       responder.error(u"bad_thing"_s, u"It broke."_s);
                                   else
                                       responder.notImplemented();
                               });
    const auto result = callAndWait(messenger, u"test/channel"_s, method, value);
    QVERIFY(result);
    QCOMPARE(int(result->kind()), kind);
    // Compared for every row: the error and not-implemented answers must carry an invalid value
    // and, except for the error, an empty code.
    QCOMPARE(result->value(), value);
    QCOMPARE(result->errorCode(), code);
    if (result->isError())
        QCOMPARE(result->errorMessage(), u"It broke."_s);
}

void TstMessenger::channelWithoutHandlerIsNotImplemented()
{
    Messenger messenger;
    const auto result = callAndWait(messenger, u"nobody/listens"_s, u"anything"_s);
    QVERIFY(result);
    QVERIFY(result->isNotImplemented());
}

void TstMessenger::answerNeverArrivesInsideTheCall()
{
    Messenger messenger;
    QObject plugin;
    bool handled = false;
    // The handler answers at once, yet neither it nor the callback may have run by the time
    // invokeMethod returns.
    messenger.setMethodHandler(u"c"_s, &plugin, [&](const MethodCall &, MethodResponder r) {
        handled = true;
        r.success(42);
    });
    bool answered = false;
    messenger.invokeMethod(u"c"_s, u"m"_s, {}, &plugin, [&](const MethodResult &) {
        answered = true;
    });
    // Checked straight after the call with no event processing, so both steps must be queued;
    // QTRY_VERIFY then runs the loop until the answer arrives.
    QVERIFY(!handled);
    QVERIFY(!answered);
    QTRY_VERIFY(answered);
}

void TstMessenger::handlerGoneWithItsContext()
{
    Messenger messenger;
    auto *plugin = new QObject;
    messenger.setMethodHandler(u"c"_s, plugin, [](const MethodCall &, MethodResponder r) {
        r.success(1);
    });
    QVERIFY(messenger.hasMethodHandler(u"c"_s));
    // Deleting the context removes the handler, so a later call on the channel answers as not
    // implemented.
    delete plugin;
    QVERIFY(!messenger.hasMethodHandler(u"c"_s));
    const auto result = callAndWait(messenger, u"c"_s, u"m"_s);
    QVERIFY(result);
    QVERIFY(result->isNotImplemented());
}

void TstMessenger::droppedResponderAnswersNoReply()
{
    Messenger messenger;
    QObject plugin;
    // The handler lets its responder go without answering; the caller must still get an error
    // answer with code no_reply.
    messenger.setMethodHandler(u"c"_s, &plugin, [](const MethodCall &, MethodResponder) {});
    const auto result = callAndWait(messenger, u"c"_s, u"m"_s);
    QVERIFY(result);
    QVERIFY(result->isError());
    QCOMPARE(result->errorCode(), u"no_reply"_s);
}

void TstMessenger::throwingHandlerAnswersError()
{
    Messenger messenger;
    QObject plugin;
    // The exception's message becomes the error message, with code handler_failed.
    messenger.setMethodHandler(u"c"_s, &plugin, [](const MethodCall &, MethodResponder) {
        throw std::runtime_error("boom");
    });
    const auto result = callAndWait(messenger, u"c"_s, u"m"_s);
    QVERIFY(result);
    QCOMPARE(result->errorCode(), u"handler_failed"_s);
    QCOMPARE(result->errorMessage(), u"boom"_s);
}

void TstMessenger::onlyTheFirstAnswerCounts()
{
    Messenger messenger;
    QObject plugin;
    // Three answers from one responder, of which only the first success reaches the caller.
    messenger.setMethodHandler(u"c"_s, &plugin, [](const MethodCall &, MethodResponder r) {
        r.success(1);
        r.error(u"late"_s);
        r.success(2);
    });
    int answers = 0;
    MethodResult last;
    QObject caller;
    messenger.invokeMethod(u"c"_s, u"m"_s, {}, &caller, [&](const MethodResult &r) {
        ++answers;
        last = r;
    });
    QTRY_COMPARE(answers, 1);
    // The extra 20 ms gives any later answer time to arrive before the count is checked again.
    QTest::qWait(20);
    QCOMPARE(answers, 1);
    QCOMPARE(last.value(), QVariant(1));
}

void TstMessenger::callbackSkippedWhenCallerIsGone()
{
    Messenger messenger;
    QObject plugin;
    std::optional<MethodResponder> held;
    // The responder is kept outside the handler so the answer can be given after the caller is
    // deleted.
    messenger.setMethodHandler(u"c"_s, &plugin, [&](const MethodCall &, MethodResponder r) {
        held = r;
    });
    bool called = false;
    auto *caller = new QObject;
    messenger.invokeMethod(u"c"_s, u"m"_s, {}, caller, [&](const MethodResult &) { called = true; });
    QTRY_VERIFY(held.has_value());
    delete caller;
    // The answer is given after the caller is gone; the callback must not run, and the 20 ms wait
    // gives it time to do so if it would.
    held->success(1);
    QTest::qWait(20);
    QVERIFY(!called);
}

void TstMessenger::coroutineCall()
{
    Messenger messenger;
    QObject plugin;
    messenger.setMethodHandler(u"c"_s, &plugin, [](const MethodCall &call, MethodResponder r) {
        r.success(call.arguments.toInt() * 2);
    });
    std::optional<MethodResult> result;
    // The task starts when called and finishes once the queued answer arrives; the captured locals
    // outlive it because the test waits on result.
    auto run = [&]() -> QCoro::Task<> { result = co_await messenger.call(u"c"_s, u"double"_s, 21); };
    run();
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->value(), QVariant(42));

    std::optional<MethodResult> unanswered;
    auto runMissing = [&]() -> QCoro::Task<> {
        // A MethodChannel bound to a channel with no handler answers as not implemented, the same
        // as a direct invokeMethod.
        unanswered = co_await MethodChannel(&messenger, u"missing"_s).call(u"x"_s);
    };
    runMissing();
    QTRY_VERIFY(unanswered.has_value());
    QVERIFY(unanswered->isNotImplemented());
}

void TstMessenger::streamServesEarlyListenersAndFansOut()
{
    Messenger messenger;
    // Listening before any producer exists keeps the subscription and its arguments until a
    // handler is set for the stream.
    std::unique_ptr<EventSubscription> first(messenger.listen(u"s"_s, u"args"_s));
    QSignalSpy firstEvents(first.get(), &EventSubscription::event);

    // The producer arrives after the first listener.
    QObject plugin;
    int listens = 0;
    QVariant listenArgs;
    std::optional<EventSink> sink;
    messenger.setStreamHandler(u"s"_s,
                               &plugin,
                               StreamHandler{[&](const QVariant &args, EventSink s) {
                                                 ++listens;
                                                 listenArgs = args;
                                                 sink = s;
                                             },
                                             [] {}});
    // Setting the handler starts the producer for the waiting listener and passes the listener's
    // arguments to it.
    QTRY_COMPARE(listens, 1);
    QCOMPARE(listenArgs, QVariant(u"args"_s));

    // A second listener joins the run already going instead of starting another.
    std::unique_ptr<EventSubscription> second(messenger.listen(u"s"_s));
    QSignalSpy secondEvents(second.get(), &EventSubscription::event);
    QTest::qWait(10);
    QCOMPARE(listens, 1); // one producer run serves every listener

    // A single event from the sink reaches both subscriptions; the first signal argument is the
    // event value.
    sink->success(u"wifi"_s);
    QTRY_COMPARE(firstEvents.size(), 1);
    QTRY_COMPARE(secondEvents.size(), 1);
    QCOMPARE(secondEvents.at(0).at(0), QVariant(u"wifi"_s));
}

void TstMessenger::streamCancelsWithLastListener()
{
    Messenger messenger;
    QObject plugin;
    int cancels = 0;
    std::optional<EventSink> sink;
    messenger.setStreamHandler(u"s"_s,
                               &plugin,
                               StreamHandler{[&](const QVariant &, EventSink s) { sink = s; },
                                             [&] { ++cancels; }});
    // Two listeners share one run, so cancellation waits for both to go.
    auto *a = messenger.listen(u"s"_s);
    auto *b = messenger.listen(u"s"_s);
    QTRY_VERIFY(sink.has_value());
    QVERIFY(sink->isActive());
    delete a;
    QCOMPARE(cancels, 0);
    // Deleting the last listener cancels the run once and deactivates its sink.
    delete b;
    QCOMPARE(cancels, 1);
    QVERIFY(!sink->isActive());

    // Events of a cancelled run go nowhere, also to a later listener.
    std::unique_ptr<EventSubscription> later(messenger.listen(u"s"_s));
    QSignalSpy events(later.get(), &EventSubscription::event);
    const EventSink stale = *sink;
    // Waits until sink is the new, active one, which differs in activity from the inactive stale
    // copy.
    QTRY_VERIFY(sink->isActive() && sink->isActive() != stale.isActive());
    // The stale sink's event is dropped, so the later listener receives only the 2 from the
    // current run.
    stale.success(1);
    sink->success(2);
    QTRY_COMPARE(events.size(), 1);
    QCOMPARE(events.at(0).at(0), QVariant(2));
}

void TstMessenger::messengerGoneBeforeSubscription()
{
    auto *messenger = new Messenger;
    // The subscription outlives its messenger; resetting it afterwards must not reach the deleted
    // object.
    std::unique_ptr<EventSubscription> subscription(messenger->listen(u"s"_s));
    delete messenger;
    subscription.reset(); // must not touch the messenger
}

// Runs without a GUI application, since nothing here needs widgets.
QTEST_GUILESS_MAIN(TstMessenger)
#include "tst_messenger.moc"
