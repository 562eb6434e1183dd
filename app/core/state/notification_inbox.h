#pragma once

#include "core/api/api_exception.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QMetaObject>
#include <QObject>

#include <optional>

class ApiClient;
class AppLifecycle;

// The number of the user's unread notifications, for the bell's badge and the shell. It follows
// the server while no notifications dialog or page is open, shows 0 from the moment one closes
// until the server has marked everything read, and is re-read whenever the program comes back to
// the foreground.
class NotificationInbox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotificationInbox)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY changed)

public:
    // Observes the life-cycle of the running program (EngineContext::current()) when there is one.
    explicit NotificationInbox(ApiClient *api, QObject *parent = nullptr);
    // Observes the given life-cycle; null observes none.
    NotificationInbox(ApiClient *api, AppLifecycle *lifecycle, QObject *parent = nullptr);
    ~NotificationInbox() override;

    int unreadCount() const { return m_unreadCount; }
    bool isOpen() const { return m_isOpen; }
    // Closed, and the server has not yet confirmed that everything is read.
    bool markPending() const { return m_markPending; }
    int generation() const { return m_generation; }

    // Re-reads the count from the server; never fails.
    QCoro::Task<> refresh();
    // A notifications dialog or page has opened: everything is marked read on the server.
    QCoro::Task<> acknowledge();
    // That dialog or page has closed (called again when its state goes away).
    void markInboxClosed();
    // Marks everything read on the server: the openings and closings above and the mark-all
    // buttons of the notifications dialog and page all come here, so the request is sent from
    // this one place and never twice at once (a call while one is in flight waits for that one).
    // Gives back its failure; signed out, nothing is sent and nothing fails.
    QCoro::Task<std::optional<ApiException>> markAllRead();
    // Sign-out and account deletion.
    void reset();
    // Stops observing the life-cycle and drops every listener; the root calls it when the
    // application goes away.
    void release();

Q_SIGNALS:
    void changed();
    // The mark-all-read request in flight has ended, successfully or not. Without a
    // QPrivateSignal tag: a coroutine awaits it, and a tag argument reaches its slot as a null
    // reference.
    void readAllSettled();

private:
    QCoro::Task<std::optional<ApiException>> sendReadAll();
    static int countOf(const QJsonValue &reply);
    void setUnreadCount(int count);

    ApiClient *m_api = nullptr;
    QMetaObject::Connection m_lifecycleConnection;
    int m_unreadCount = 0;
    bool m_isOpen = false;
    bool m_markPending = false;
    int m_generation = 0;
    bool m_readAllInFlight = false;
    // How the last mark-all-read request ended, for the calls that waited for it.
    std::optional<ApiException> m_readAllFailure;
};
