// The home dashboard's feed and the clicks on its ads.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "home_feed.h"
#include "records.h"
#include "server_config.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;

namespace {

ApiReply home(Services &s, RequestContext &)
{
    // HomeFeed::reply builds the whole body, and the feed's own switches take precedence over the
    // public settings.
    return ApiReply::ok(s.feed.reply(s.config.publicSettings));
}

ApiReply adClick(Services &s, RequestContext &c)
{
    // Only ids from the loaded feed are counted, so a click on an unknown id never creates a row.
    if (!s.feed.hasAd(c.id()))
        throw ApiError::notFound();
    const QString now = Records::nowUtc();
    // This is an upsert: the first click inserts a row with a count of 1, and each later click
    // adds 1 and moves last_clicked_at. The reply reads the stored count back.
    s.db.exec(u"INSERT INTO ad_clicks (ad_id, clicks, last_clicked_at) VALUES (?, 1, ?) "
              "ON CONFLICT (ad_id) DO UPDATE SET clicks = clicks + 1, last_clicked_at = ?"_s,
              {c.id(), now, now});
    return ApiReply::ok(QJsonObject{
        {u"ad_id"_s, c.id()},
        {u"clicks"_s,
         s.db.scalar(u"SELECT clicks FROM ad_clicks WHERE ad_id = ?"_s, {c.id()}).toLongLong()},
    });
}

} // namespace

void addHomeRoutes(ApiRouter &router, Services &s)
{
    router.add(Method::Get, u"/home"_s, Access::User, withServices(s, home));
    router.add(Method::Post, u"/ads/{id}/click"_s, Access::User, withServices(s, adClick));
}
