// The account's clinics.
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

ApiReply listClinics(Services &s, RequestContext &c)
{
    // Only clinics tied to the requesting user's id are listed.
    return ApiReply::ok(Records::clinicsOf(s.db, c.userId));
}

// Creates the clinic and makes the requesting user its owner inside one transaction, which is
// committed only after both inserts; the stored row is then read back and returned.
ApiReply addClinic(Services &s, RequestContext &c)
{
    InputCheck in(c.body);
    const QString name = in.requiredText(u"name"_s, 120);
    in.finish();

    Transaction transaction(s.db);
    const QString now = Records::nowUtc();
    // The id returned here links the membership row and the later read-back to this clinic.
    const qint64 clinicId = s.db.insert(u"INSERT INTO clinics (name, created_at) VALUES (?, ?)"_s,
                                        {name, now});
    s.db.exec(u"INSERT INTO clinic_members (clinic_id, user_id, role, created_at) "
              "VALUES (?, ?, 'owner', ?)"_s,
              {clinicId, c.userId, now});
    transaction.commit();

    // The row is selected after the commit, by the id from the insert, so the reply shows the
    // clinic as stored.
    QSqlQuery q = s.db.exec(u"SELECT * FROM clinics WHERE id = ?"_s, {clinicId});
    q.next();
    return ApiReply::created(Records::clinic(q));
}

} // namespace

void addClinicRoutes(ApiRouter &router, Services &s)
{
    router.add(Method::Get, u"/clinics"_s, Access::User, withServices(s, listClinics));
    router.add(Method::Post, u"/clinics"_s, Access::User, withServices(s, addClinic));
}
