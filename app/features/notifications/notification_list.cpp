#include "features/notifications/notification_list.h"

#include "core/models/json_read.h"
#include "core/network/http_client.h"
#include "data/server_writes.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace NotificationList {

QList<AppNote> read(const QJsonValue &reply)
{
    const QJsonValue list = reply.isObject() ? reply.toObject().value(u"data"_s) : reply;
    return JsonRead::recordList<AppNote>(list, QLatin1StringView("notifications"));
}

QCoro::Task<Loaded<AppNote>> fetch(QPointer<HttpClient> api, std::optional<int> perPage)
{
    GetOptions options;
    if (perPage)
        options.query.append({u"per_page"_s, QString::number(*perPage)});
    return ::fetch(std::move(api), u"/notifications"_s, std::move(options), &read);
}

QString notePath(qint64 id)
{
    return u"/notifications/"_s + QString::number(id) + u"/read"_s;
}

QCoro::Task<std::optional<ApiException>> markRead(QPointer<HttpClient> api, qint64 id)
{
    Write write = Write::post(notePath(id));
    const Submitted sent = co_await submit(std::move(api), std::move(write));
    co_return sent.failure;
}

} // namespace NotificationList
