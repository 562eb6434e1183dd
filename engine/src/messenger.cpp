/*
 * Routes named-channel method calls and event streams within the process. Method calls are queued
 * to the event loop and looked up only at delivery. They are answered once through a
 * MethodResponder, whose shared state answers "no_reply" when the last copy is dropped unanswered;
 * answers are themselves queued to the caller's context object. A stream starts listening when a
 * subscription exists and its handler has onListen, and is cancelled when the last subscription
 * goes or the handler is replaced. Each EventSink carries the stream's generation, so events from
 * an earlier listen are dropped. MethodChannel binds a messenger to one channel name; call is a
 * coroutine that awaits the queued answer.
 */
#include "engine/messenger.h"

#include <QCoroSignal>
#include <QMetaObject>

#include <exception>

using namespace Qt::StringLiterals;

struct Messenger::MethodEntry
{
    // Once this object is destroyed the QPointer becomes null, and the entry counts as absent
    // everywhere it is checked.
    QPointer<QObject> context;
    MethodHandler handler;
};

struct Messenger::StreamEntry
{
    QPointer<QObject> context;
    StreamHandler handler;
    // Held weakly; the listeners' own destructors remove them through unsubscribe.
    QList<QPointer<EventSubscription>> listeners;
    // Raised on every cancel, end of stream or handler replacement, so sinks from before then stop
    // matching.
    quint64 generation = 0;
    bool listening = false;
};

// ---- answers ---------------------------------------------------------------------------------

struct MethodResponder::State
{
    QPointer<QObject> context;
    MethodResultCallback callback;
    bool answered = false;

    // The first reply wins and later ones are ignored; the callback is moved into the queued call,
    // and if the context dies before delivery, Qt drops the call.
    void reply(const MethodResult &result)
    {
        if (answered)
            return;
        answered = true;
        if (!context || !callback)
            return;
        // Always from the event loop, so a caller never sees its answer inside its own call.
        QMetaObject::invokeMethod(
            context.data(),
            [callback = std::move(callback), result] { callback(result); },
            Qt::QueuedConnection);
    }

    ~State()
    {
        // Runs when the last responder copy is gone; a handler that returns without replying and
        // keeps no copy makes the caller get this error.
        if (!answered)
            reply(MethodResult::error(u"no_reply"_s, u"The handler gave no answer."_s));
    }
};

MethodResponder::MethodResponder(std::shared_ptr<State> state)
    : m_state(std::move(state))
{}

void MethodResponder::success(const QVariant &value) const
{
    reply(MethodResult::success(value));
}

void MethodResponder::error(const QString &code,
                            const QString &message,
                            const QVariant &details) const
{
    reply(MethodResult::error(code, message, details));
}

void MethodResponder::notImplemented() const
{
    reply(MethodResult::notImplemented());
}

void MethodResponder::reply(const MethodResult &result) const
{
    if (m_state)
        m_state->reply(result);
}

bool MethodResponder::isAnswered() const
{
    // A responder with no state counts as answered, since nothing could reach a caller.
    return !m_state || m_state->answered;
}

// ---- event sinks -----------------------------------------------------------------------------

namespace {
// Passed to deliverEvent as an int; any kind other than value or error is treated as end of
// stream.
enum EventKind { EventValue, EventError, EventEnd };
} // namespace

struct EventSink::State
{
    QPointer<Messenger> messenger;
    QString channel;
    // The stream's generation at the time onListen got this sink.
    quint64 generation = 0;
};

EventSink::EventSink(std::shared_ptr<State> state)
    : m_state(std::move(state))
{}

void EventSink::success(const QVariant &event) const
{
    if (m_state && m_state->messenger)
        m_state->messenger
            ->deliverEvent(m_state->channel, m_state->generation, EventValue, event, {}, {});
}

void EventSink::error(const QString &code, const QString &message, const QVariant &details) const
{
    if (m_state && m_state->messenger)
        m_state->messenger->deliverEvent(m_state->channel,
                                         m_state->generation,
                                         EventError,
                                         details,
                                         code,
                                         message);
}

void EventSink::endOfStream() const
{
    if (m_state && m_state->messenger)
        m_state->messenger->deliverEvent(m_state->channel, m_state->generation, EventEnd, {}, {}, {});
}

bool EventSink::isActive() const
{
    // QHash::value gives a default entry for an unknown channel, with generation 0 and listening
    // false, so the result is then false.
    return m_state && m_state->messenger
           && m_state->messenger->m_streams->value(m_state->channel).generation
                  == m_state->generation
           && m_state->messenger->m_streams->value(m_state->channel).listening;
}

// ---- subscriptions ---------------------------------------------------------------------------

EventSubscription::EventSubscription(Messenger *messenger,
                                     const QString &channel,
                                     const QVariant &arguments,
                                     QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
    , m_channel(channel)
    , m_arguments(arguments)
{}

EventSubscription::~EventSubscription()
{
    // The messenger's destructor nulls this pointer, so an orphaned subscription skips the call.
    if (m_messenger)
        m_messenger->unsubscribe(this);
}

// ---- messenger -------------------------------------------------------------------------------

Messenger::Messenger(QObject *parent)
    : QObject(parent)
    , m_methods(std::make_unique<QHash<QString, MethodEntry>>())
    , m_streams(std::make_unique<QHash<QString, StreamEntry>>())
{}

// Each subscription still alive loses its messenger pointer, so its destructor does not call into
// a destroyed messenger.
Messenger::~Messenger()
{
    // Listeners outlive us only as orphans; tell them their streams are over.
    for (auto &entry : *m_streams) {
        for (const auto &listener : std::as_const(entry.listeners))
            if (listener)
                listener->m_messenger = nullptr;
    }
}

void Messenger::setMethodHandler(const QString &channel, QObject *context, MethodHandler handler)
{
    // An empty handler removes the channel instead of storing an entry that cannot answer.
    if (!handler) {
        m_methods->remove(channel);
        return;
    }
    m_methods->insert(channel, MethodEntry{QPointer<QObject>(context), std::move(handler)});
}

bool Messenger::hasMethodHandler(const QString &channel) const
{
    const auto it = m_methods->constFind(channel);
    return it != m_methods->constEnd() && it->context && it->handler;
}

void Messenger::invokeMethod(const QString &channel,
                             const QString &method,
                             const QVariant &arguments,
                             QObject *context,
                             MethodResultCallback callback)
{
    // If the queued dispatch is dropped, the responder copy inside it goes too, and the state's
    // destructor answers "no_reply".
    auto state = std::make_shared<MethodResponder::State>();
    // Without a caller context the messenger itself is used, so the answer is lost if the
    // messenger is destroyed first.
    state->context = context ? context : this;
    state->callback = std::move(callback);
    MethodResponder responder(std::move(state));
    const MethodCall call{method, arguments};
    // The handler is looked up when the call is delivered, so a call made while the plugins are
    // still being registered finds them.
    QMetaObject::invokeMethod(
        this,
        [this, channel, call, responder] { dispatch(channel, call, responder); },
        Qt::QueuedConnection);
}

void Messenger::dispatch(const QString &channel, const MethodCall &call, MethodResponder responder)
{
    const auto it = m_methods->constFind(channel);
    if (it == m_methods->constEnd() || !it->context || !it->handler) {
        responder.notImplemented();
        return;
    }
    // A handler that replaces its own channel's entry would otherwise destroy the function object
    // it is running in.
    const MethodHandler handler = it->handler; // the handler may replace itself
    // An exception becomes a "handler_failed" error, unless the handler had already replied, in
    // which case the error is ignored.
    try {
        handler(call, responder);
    } catch (const std::exception &e) {
        responder.error(u"handler_failed"_s, QString::fromUtf8(e.what()));
    } catch (...) {
        responder.error(u"handler_failed"_s, u"The handler failed."_s);
    }
}

namespace {
class CallWaiter final : public QObject
{
    Q_OBJECT

public:
    MethodResult result;

Q_SIGNALS:
    void answered();
};
} // namespace

QCoro::Task<MethodResult> Messenger::call(QString channel, QString method, QVariant arguments)
{
    // The waiter lives in the coroutine frame and is the answer's context, so destroying the frame
    // drops a pending answer.
    CallWaiter waiter;
    invokeMethod(channel, method, arguments, &waiter, [w = &waiter](const MethodResult &result) {
        w->result = result;
        Q_EMIT w->answered();
    });
    // The answer is always queued, so it cannot arrive before we wait for it.
    co_await qCoro(&waiter, &CallWaiter::answered);
    co_return waiter.result;
}

void Messenger::setStreamHandler(const QString &channel, QObject *context, StreamHandler handler)
{
    // operator[] creates an entry for an unknown channel, so setting a handler before anyone
    // listens still records it.
    StreamEntry &entry = (*m_streams)[channel];
    // An active listen is cancelled and the generation raised, so sinks given out by the old
    // handler go silent.
    if (entry.listening && entry.handler.onCancel)
        entry.handler.onCancel();
    entry.listening = false;
    ++entry.generation;
    entry.context = context;
    entry.handler = std::move(handler);
    // startStream is queued and returns early when nobody is subscribed.
    if (entry.handler.onListen) {
        QMetaObject::invokeMethod(
            this, [this, channel] { startStream(channel); }, Qt::QueuedConnection);
    }
}

bool Messenger::hasStreamHandler(const QString &channel) const
{
    const auto it = m_streams->constFind(channel);
    return it != m_streams->constEnd() && it->context && it->handler.onListen;
}

EventSubscription *Messenger::listen(const QString &channel,
                                     const QVariant &arguments,
                                     QObject *parent)
{
    // The subscription is parented to the caller's object; the messenger keeps only a weak pointer
    // to it.
    auto *subscription = new EventSubscription(this, channel, arguments, parent);
    (*m_streams)[channel].listeners.append(subscription);
    // A later subscriber to a stream that is already listening joins it, because startStream
    // returns early and does not call onListen again.
    QMetaObject::invokeMethod(
        this, [this, channel] { startStream(channel); }, Qt::QueuedConnection);
    return subscription;
}

void Messenger::startStream(const QString &channel)
{
    auto it = m_streams->find(channel);
    if (it == m_streams->end())
        return;
    it->listeners.removeAll(nullptr);
    if (it->listening || it->listeners.isEmpty() || !it->context || !it->handler.onListen)
        return;
    it->listening = true;
    auto state = std::make_shared<EventSink::State>();
    state->messenger = this;
    state->channel = channel;
    state->generation = it->generation;
    // The first remaining listener's arguments start the stream, and the arguments of later
    // listeners are not used.
    const QVariant arguments = it->listeners.constFirst()->arguments();
    // Copied so that the function object survives if onListen replaces the handler.
    const auto onListen = it->handler.onListen;
    onListen(arguments, EventSink(std::move(state)));
}

void Messenger::unsubscribe(EventSubscription *subscription)
{
    auto it = m_streams->find(subscription->channel());
    if (it == m_streams->end())
        return;
    it->listeners.removeAll(subscription);
    it->listeners.removeAll(nullptr);
    // Cancelling happens only when the last listener leaves a listening stream; raising the
    // generation makes every sink from that listen inactive.
    if (!it->listeners.isEmpty() || !it->listening)
        return;
    it->listening = false;
    ++it->generation;
    if (it->context && it->handler.onCancel) {
        const auto onCancel = it->handler.onCancel;
        onCancel();
    }
}

void Messenger::deliverEvent(const QString &channel,
                             quint64 generation,
                             int kind,
                             const QVariant &value,
                             const QString &code,
                             const QString &message)
{
    auto it = m_streams->find(channel);
    // Drops events from a sink whose generation is stale, such as one made before the handler was
    // replaced.
    if (it == m_streams->end() || it->generation != generation || !it->listening)
        return;
    for (const auto &listener : std::as_const(it->listeners)) {
        if (!listener)
            continue;
        // Each emission is queued on its listener's own object, so a listener destroyed before
        // delivery gets nothing.
        QMetaObject::invokeMethod(
            listener.data(),
            [l = listener.data(), kind, value, code, message] {
                switch (kind) {
                case EventValue:
                    Q_EMIT l->event(value);
                    break;
                case EventError:
                    Q_EMIT l->error(code, message, value);
                    break;
                default:
                    Q_EMIT l->finished();
                    break;
                }
            },
            Qt::QueuedConnection);
    }
    // End of stream stops the listen, but the listeners stay; a later listen call runs onListen
    // again.
    if (kind == EventEnd) {
        it->listening = false;
        ++it->generation;
    }
}

// Lists only names with a handler whose context is alive; a name with both a method and a stream
// handler appears twice.
QStringList Messenger::channels() const
{
    QStringList names;
    for (auto it = m_methods->cbegin(); it != m_methods->cend(); ++it)
        if (it->context && it->handler)
            names.append(it.key());
    for (auto it = m_streams->cbegin(); it != m_streams->cend(); ++it)
        if (it->context && it->handler.onListen)
            names.append(it.key());
    names.sort();
    return names;
}

// ---- method channel --------------------------------------------------------------------------

MethodChannel::MethodChannel(Messenger *messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{}

QCoro::Task<MethodResult> MethodChannel::call(QString method, QVariant arguments) const
{
    // Without a messenger, the call answers notImplemented at once.
    if (!m_messenger)
        co_return MethodResult::notImplemented();
    co_return co_await m_messenger->call(m_name, std::move(method), std::move(arguments));
}

void MethodChannel::invokeMethod(const QString &method,
                                 const QVariant &arguments,
                                 QObject *context,
                                 MethodResultCallback callback) const
{
    if (m_messenger)
        m_messenger->invokeMethod(m_name, method, arguments, context, std::move(callback));
}

void MethodChannel::setMethodHandler(QObject *context, MethodHandler handler) const
{
    if (m_messenger)
        m_messenger->setMethodHandler(m_name, context, std::move(handler));
}

#include "messenger.moc"
