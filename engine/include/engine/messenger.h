#pragma once

#include "engine/engine_export.h"
#include "engine/method_result.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>

class Messenger;

// The handler's side of one call. Copies share one answer: the first answer counts, later ones
// are ignored. When the last copy goes away unanswered, the caller gets the error "no_reply",
// so no caller ever waits for ever.
class QUILLARA_ENGINE_EXPORT MethodResponder final
{
public:
    void success(const QVariant &value = {}) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void notImplemented() const;
    void reply(const MethodResult &result) const;
    bool isAnswered() const;

    struct State;

private:
    friend class Messenger;
    explicit MethodResponder(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

using MethodHandler = std::function<void(const MethodCall &call, MethodResponder responder)>;
using MethodResultCallback = std::function<void(const MethodResult &result)>;

// The stream side of an event channel, handed to the stream handler when the first listener
// comes. Events sent after the stream was cancelled go nowhere.
class QUILLARA_ENGINE_EXPORT EventSink final
{
public:
    void success(const QVariant &event) const;
    void error(const QString &code, const QString &message = {}, const QVariant &details = {}) const;
    void endOfStream() const;
    bool isActive() const;

    struct State;

private:
    friend class Messenger;
    explicit EventSink(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

// The producer of an event channel. onListen runs when the first listener subscribes (with that
// listener's arguments); onCancel when the last one has gone. Events fan out to every listener.
struct StreamHandler
{
    std::function<void(const QVariant &arguments, EventSink sink)> onListen;
    std::function<void()> onCancel;
};

// One listener of an event channel. Deleting it unsubscribes.
class QUILLARA_ENGINE_EXPORT EventSubscription final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EventSubscription)

public:
    ~EventSubscription() override;

    QString channel() const { return m_channel; }
    QVariant arguments() const { return m_arguments; }

Q_SIGNALS:
    void event(const QVariant &event);
    void error(const QString &code, const QString &message, const QVariant &details);
    void finished();

private:
    friend class Messenger;
    EventSubscription(Messenger *messenger,
                      const QString &channel,
                      const QVariant &arguments,
                      QObject *parent);

    QPointer<Messenger> m_messenger;
    QString m_channel;
    QVariant m_arguments;
};

// Carries named method channels and event channels between the application code and the
// plugins. Everything is asynchronous: a call reaches its handler, and an answer its caller, from
// the event loop, never inside the call itself. A channel without a handler answers "not
// implemented".
//
// The messenger needs no window: a test creates one, registers a fake handler on a channel and
// hands it to the code under test.
class QUILLARA_ENGINE_EXPORT Messenger final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Messenger)

public:
    explicit Messenger(QObject *parent = nullptr);
    ~Messenger() override;

    // Installs (or, with an empty handler, removes) the handler of a method channel. The handler
    // goes away with its context object.
    void setMethodHandler(const QString &channel, QObject *context, MethodHandler handler);
    bool hasMethodHandler(const QString &channel) const;

    // Calls a method; the callback runs later on the context's thread unless the context is gone.
    void invokeMethod(const QString &channel,
                      const QString &method,
                      const QVariant &arguments,
                      QObject *context,
                      MethodResultCallback callback);

    // The same as a coroutine: `const MethodResult r = co_await messenger->call(...)`.
    QCoro::Task<MethodResult> call(QString channel, QString method, QVariant arguments = {});

    // Installs (or, with empty callbacks, removes) the producer of an event channel. Listeners
    // that subscribed before the producer came are served once it does.
    void setStreamHandler(const QString &channel, QObject *context, StreamHandler handler);
    bool hasStreamHandler(const QString &channel) const;

    // Subscribes to an event channel; the subscription belongs to parent (or to the caller).
    EventSubscription *listen(const QString &channel,
                              const QVariant &arguments = {},
                              QObject *parent = nullptr);

    // Channels that have a method handler or a stream handler, for diagnostics.
    QStringList channels() const;

private:
    friend class EventSubscription;
    friend class EventSink;
    struct MethodEntry;
    struct StreamEntry;

    void dispatch(const QString &channel, const MethodCall &call, MethodResponder responder);
    void unsubscribe(EventSubscription *subscription);
    void startStream(const QString &channel);
    void deliverEvent(const QString &channel,
                      quint64 generation,
                      int kind,
                      const QVariant &value,
                      const QString &code,
                      const QString &message);

    std::unique_ptr<QHash<QString, MethodEntry>> m_methods;
    std::unique_ptr<QHash<QString, StreamEntry>> m_streams;
};

// A named method channel on a messenger: a small value for code that calls one channel often.
class QUILLARA_ENGINE_EXPORT MethodChannel final
{
public:
    MethodChannel(Messenger *messenger, QString name);

    QString name() const { return m_name; }
    Messenger *messenger() const { return m_messenger; }

    QCoro::Task<MethodResult> call(QString method, QVariant arguments = {}) const;
    void invokeMethod(const QString &method,
                      const QVariant &arguments,
                      QObject *context,
                      MethodResultCallback callback) const;
    void setMethodHandler(QObject *context, MethodHandler handler) const;

private:
    QPointer<Messenger> m_messenger;
    QString m_name;
};
