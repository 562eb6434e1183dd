#pragma once

#include <QCoroTask>
#include <QVariantMap>

#include <functional>

class Messenger;

// The platform's local notifications. The desktop shows none in this build; the push hook only
// brings the service up.
class LocalNotifications final
{
public:
    LocalNotifications() = default;
};

// The push-message hook. Push messages are not delivered to this desktop build, so init and
// enableMessaging complete at once and the message callback is never called; the hook stays so
// that the inbox is re-counted the day they are.
class PushService final
{
public:
    static PushService &instance();

    PushService(const PushService &) = delete;
    PushService &operator=(const PushService &) = delete;

    QCoro::Task<> init();
    QCoro::Task<> enableMessaging();

    bool isInitialized() const { return m_initialized; }

    // Called for every push message; the root sets it to the inbox's refresh.
    void setMessageCallback(std::function<void()> callback) { m_onMessage = std::move(callback); }
    const std::function<void()> &messageCallback() const { return m_onMessage; }

    const LocalNotifications &localNotifications() const { return m_localNotifications; }

private:
    PushService() = default;

    LocalNotifications m_localNotifications;
    bool m_initialized = false;
    std::function<void()> m_onMessage;
};

// For push messages delivered while the program is in the background: brings up the default
// Firebase app through the Firebase core plugin when none exists yet, and does nothing else.
// Without a messenger it uses the running program's (EngineContext::current()). Never fails.
QCoro::Task<> firebaseMessagingBackgroundHandler(QVariantMap message,
                                                 Messenger *messenger = nullptr);
