// Public settings and the lookup lists: treatment types, lifestyle types, health-problem types.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "records.h"
#include "server_config.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;

namespace {

// Takes the query by value and reads it to the end. Each row goes through Records::lookup, so the
// queries below all select id, name_ar, name_en and audience in that order.
QJsonArray lookupList(QSqlQuery q)
{
    QJsonArray list;
    while (q.next())
        list.append(Records::lookup(q));
    return list;
}

ApiReply settings(Services &s, RequestContext &)
{
    // Answers the configured public settings as they are; the route is registered with
    // Access::Public, so no login is needed.
    return ApiReply::ok(s.config.publicSettings);
}

ApiReply treatmentTypes(Services &s, RequestContext &)
{
    return ApiReply::ok(lookupList(s.db.exec(
        u"SELECT id, name_ar, name_en, audience FROM treatment_types ORDER BY sort_order, id"_s)));
}

ApiReply lifestyleTypes(Services &s, RequestContext &)
{
    return ApiReply::ok(lookupList(s.db.exec(
        u"SELECT id, name_ar, name_en, audience FROM lifestyle_types ORDER BY sort_order, id"_s)));
}

ApiReply healthProblemTypes(Services &s, RequestContext &c)
{
    // Lists the shared types (clinic_id NULL) and the caller's clinic's own types. Ordering by
    // clinic_id IS NOT NULL puts the shared ones first; sort_order, then id, orders each group.
    return ApiReply::ok(lookupList(s.db.exec(
        u"SELECT id, name_ar, name_en, audience FROM health_problem_types "
        "WHERE clinic_id IS NULL OR clinic_id = ? ORDER BY clinic_id IS NOT NULL, sort_order, id"_s,
        {c.clinic()})));
}

ApiReply addHealthProblemType(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString nameAr = in.requiredText(u"name_ar"_s, 100);
    const auto nameEn = in.optionalText(u"name_en"_s, 100);
    in.finish();

    // Adding a name that is already listed answers the listed entry rather than a twin.
    QSqlQuery existing
        = s.db.exec(u"SELECT id, name_ar, name_en, audience FROM health_problem_types "
                    "WHERE (clinic_id IS NULL OR clinic_id = ?) AND (lower(name_ar) = lower(?) OR "
                    "lower(name_en) = lower(?)) "
                    "ORDER BY id LIMIT 1"_s,
                    {c.clinic(), nameAr, nameAr});
    // Only the submitted Arabic name is compared, and it is matched against both the Arabic and
    // the English column, with case folded by the database's lower(). The lowest matching id wins.
    if (existing.next())
        return ApiReply::ok(Records::lookup(existing));

    // The new type belongs to the caller's clinic and gets audience 'adult'. A missing English
    // name is bound as a typed null QVariant, so name_en is stored as NULL.
    const qint64 id = s.db.insert(
        u"INSERT INTO health_problem_types (clinic_id, name_ar, name_en, audience, sort_order) "
        "VALUES (?, ?, ?, 'adult', 1000)"_s,
        {c.clinic(), nameAr, nameEn ? QVariant(*nameEn) : QVariant(QMetaType(QMetaType::QString))});
    // The row is read back, so the created reply has the same shape as a listing entry.
    QSqlQuery created = s.db.exec(
        u"SELECT id, name_ar, name_en, audience FROM health_problem_types WHERE id = ?"_s, {id});
    created.next();
    return ApiReply::created(Records::lookup(created));
}

} // namespace

void addLookupRoutes(ApiRouter &router, Services &s)
{
    // bind attaches the shared Services to each handler. The health-problem list is reachable at
    // two paths with the same handler and access level.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/lookups/settings"_s, Access::Public, bind(settings));
    router.add(Method::Get, u"/lookups/treatment-types"_s, Access::User, bind(treatmentTypes));
    router.add(Method::Get, u"/lookups/lifestyle-types"_s, Access::User, bind(lifestyleTypes));
    router.add(Method::Get, u"/health-problem-types"_s, Access::Clinic, bind(healthProblemTypes));
    router.add(Method::Get,
               u"/lookups/health-problem-types"_s,
               Access::Clinic,
               bind(healthProblemTypes));
    router.add(Method::Post, u"/health-problem-types"_s, Access::Clinic, bind(addHealthProblemType));
}
