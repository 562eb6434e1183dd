#include "core/state/notification_inbox.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/api/start_task.h"
#include "core/models/json_read.h"
#include "core/utils/owner_guard.h"
#include "engine/app_lifecycle.h"
#include "engine/engine_context.h"

#include <QCoroSignal>
#include <QJsonObject>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

int clampedCount(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double whole = std::trunc(value);
    if (whole >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(whole);
}

AppLifecycle *runningLifecycle()
{
    const EngineContext *context = EngineContext::current();
    return context ? context->lifecycle() : nullptr;
}

// The close waits for no answer: a failure leaves the mark pending, and the next opening or
// closing tries again.
QCoro::Task<> markAllReadAfterClosing(NotificationInbox *inbox)
{
    co_await inbox->markAllRead();
}

} // namespace

NotificationInbox::NotificationInbox(ApiClient *api, QObject *parent)
    : NotificationInbox(api, runningLifecycle(), parent)
{}

NotificationInbox::NotificationInbox(ApiClient *api, AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    Q_ASSERT(api);
    if (lifecycle) {
        m_lifecycleConnection = connect(lifecycle, &AppLifecycle::resumed, this, [this] {
            startTask(refresh(), "unread count");
        });
    }
}

NotificationInbox::~NotificationInbox() = default;

QCoro::Task<> NotificationInbox::refresh()
{
    if (!m_api->isAuthenticated() || m_isOpen || m_markPending || m_readAllInFlight) {
        setUnreadCount(0);
        co_return;
    }

    const OwnerGuard self(this);
    const int askedUnder = m_generation;
    GetOptions options;
    options.fresh = true;
    QJsonValue reply;
    try {
        reply = co_await m_api->get(u"/notifications/unread-count"_s, std::move(options));
    } catch (const ApiException &) {
        // The badge keeps its last value.
        qCInfo(lcSession) << "unread count:" << failureKind(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // A close or a sign-out while the request was out has settled the count already.
    if (m_generation != askedUnder || m_isOpen || m_markPending || m_readAllInFlight)
        co_return;
    setUnreadCount(countOf(reply));
}

int NotificationInbox::countOf(const QJsonValue &reply)
{
    if (reply.isObject()) {
        const auto text = JsonRead::asText(reply.toObject().value(u"count"_s));
        if (!text)
            return 0;
        bool ok = false;
        const qlonglong count = text->toLongLong(&ok);
        if (!ok)
            return 0;
        return clampedCount(double(count));
    }
    if (reply.isDouble())
        return clampedCount(reply.toDouble());
    return 0;
}

void NotificationInbox::setUnreadCount(int count)
{
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    Q_EMIT changed();
}

QCoro::Task<> NotificationInbox::acknowledge()
{
    m_isOpen = true;
    co_await markAllRead(); // a failure leaves the close to try again
}

void NotificationInbox::markInboxClosed()
{
    m_isOpen = false;
    // Without a sign-in there is nothing to confirm: waiting for a confirmation that can never
    // come would keep the badge at 0 after the next sign-in.
    m_markPending = m_api->isAuthenticated();
    ++m_generation;
    setUnreadCount(0);
    startTask(markAllReadAfterClosing(this), "marking read");
}

void NotificationInbox::reset()
{
    m_unreadCount = 0;
    m_isOpen = false;
    m_markPending = false;
    ++m_generation;
    Q_EMIT changed();
}

void NotificationInbox::release()
{
    disconnect(m_lifecycleConnection);
    disconnect(this, &NotificationInbox::changed, nullptr, nullptr);
}

QCoro::Task<std::optional<ApiException>> NotificationInbox::markAllRead()
{
    if (m_readAllInFlight) {
        const OwnerGuard self(this);
        co_await qCoro(this, &NotificationInbox::readAllSettled);
        if (!self)
            co_return std::nullopt;
        co_return m_readAllFailure;
    }
    if (!m_api->isAuthenticated())
        co_return std::nullopt;
    co_return co_await sendReadAll();
}

QCoro::Task<std::optional<ApiException>> NotificationInbox::sendReadAll()
{
    const OwnerGuard self(this);
    m_readAllInFlight = true;
    std::optional<ApiException> failure;
    try {
        co_await m_api->post(u"/notifications/read-all"_s);
    } catch (const ApiException &error) {
        // Stays pending; the next opening or closing tries again.
        qCInfo(lcSession) << "marking read:" << failureKind(std::current_exception());
        failure = error;
    }
    if (!self)
        co_return failure;
    if (!failure)
        m_markPending = false;
    m_readAllInFlight = false;
    m_readAllFailure = failure;
    Q_EMIT readAllSettled();
    co_return failure;
}
