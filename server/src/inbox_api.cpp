// The user's notifications in the current clinic, and messages to the support team.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "records.h"
#include "server_config.h"

#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// A notification without a clinic is meant for the user wherever they work.
const QString mine = u"user_id = ? AND (clinic_id IS NULL OR clinic_id = ?)"_s;

// per_page defaults to 50 and must be between 1 and 100. Results come newest first, and id breaks
// ties between equal created_at values so the order stays stable.
ApiReply listNotifications(Services &s, RequestContext &c)
{
    InputCheck in = InputCheck::fromQuery(c.query);
    const int perPage = in.optionalInt(u"per_page"_s, 1, 100).value_or(50);
    in.finish();

    QSqlQuery q = s.db.exec(u"SELECT id, title, body, read_at, created_at FROM notifications WHERE "_s
                                + mine + u" ORDER BY created_at DESC, id DESC LIMIT ?"_s,
                            {c.userId, c.clinic(), perPage});
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject{
            {u"id"_s, q.value(0).toLongLong()},
            {u"title"_s, q.value(1).toString()},
            {u"body"_s, q.value(2).toString()},
            {u"read_at"_s, Records::textOrNull(q.value(3))},
            {u"created_at"_s, q.value(4).toString()},
        });
    }
    return ApiReply::ok(list);
}

ApiReply unreadCount(Services &s, RequestContext &c)
{
    // Counts only unread notifications that the mine filter allows: the user's own, either for
    // this clinic or without a clinic.
    const qint64 count = s.db.scalar(u"SELECT COUNT(*) FROM notifications WHERE "_s + mine
                                         + u" AND read_at IS NULL"_s,
                                     {c.userId, c.clinic()})
                             .toLongLong();
    return ApiReply::ok(QJsonObject{{u"count"_s, count}});
}

ApiReply readAll(Services &s, RequestContext &c)
{
    // Every unread visible notification gets the same timestamp; ones already read keep their
    // earlier read_at.
    s.db.exec(u"UPDATE notifications SET read_at = ? WHERE "_s + mine + u" AND read_at IS NULL"_s,
              {Records::nowUtc(), c.userId, c.clinic()});
    return ApiReply::message(text(Message::AllNotificationsRead));
}

ApiReply readOne(Services &s, RequestContext &c)
{
    // Existence is checked with the mine filter, so another user's or another clinic's
    // notification answers not found. The update below can then match on the id alone.
    const bool found = s.db.scalar(u"SELECT 1 FROM notifications WHERE id = ? AND "_s + mine,
                                   {c.id(), c.userId, c.clinic()})
                           .isValid();
    if (!found)
        throw ApiError::notFound();
    // COALESCE keeps the first read time, so reading a notification twice does not move it.
    s.db.exec(u"UPDATE notifications SET read_at = COALESCE(read_at, ?) WHERE id = ?"_s,
              {Records::nowUtc(), c.id()});
    return ApiReply::message(text(Message::NotificationRead));
}

ApiReply sendSupportMessage(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString kind = in.requiredText(u"kind"_s, 40);
    // kind may hold only lowercase letters and underscores, so "billing_issue" passes and
    // "Billing" fails. The shape is checked only when the text check passed, so the field gets a
    // single error.
    static const QRegularExpression kindShape(u"^[a-z_]+$"_s);
    if (!in.failed(u"kind"_s) && !kindShape.match(kind).hasMatch())
        in.fail(u"kind"_s, text(Message::SupportKindShape, {u"support"_s}));
    const auto subject = in.optionalText(u"subject"_s, 200);
    const QString body = in.requiredText(u"body"_s, 5000);
    const auto phone = in.phone(u"phone"_s, false);
    in.finish();

    // An absent subject or phone is stored as a typed NULL string rather than as empty text.
    const QVariant noText(QMetaType(QMetaType::QString));
    const qint64 id = s.db.insert(u"INSERT INTO support_messages (user_id, clinic_id, kind, "
                                  u"subject, body, phone, created_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                                  {c.userId,
                                   c.clinic(),
                                   kind,
                                   subject ? QVariant(*subject) : noText,
                                   body,
                                   phone ? QVariant(*phone) : noText,
                                   Records::nowUtc()});
    return ApiReply::created(QJsonObject{{u"id"_s, id}});
}

} // namespace

void addInboxRoutes(ApiRouter &router, Services &s)
{
    // Every route here requires Access::Clinic, and the handlers use c.clinic() to scope their
    // queries.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/notifications"_s, Access::Clinic, bind(listNotifications));
    router.add(Method::Get, u"/notifications/unread-count"_s, Access::Clinic, bind(unreadCount));
    router.add(Method::Post, u"/notifications/read-all"_s, Access::Clinic, bind(readAll));
    router.add(Method::Post, u"/notifications/{id}/read"_s, Access::Clinic, bind(readOne));
    router.add(Method::Post, u"/support/messages"_s, Access::Clinic, bind(sendSupportMessage));
}
