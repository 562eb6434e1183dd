// The clinic's appointments.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "records.h"
#include "server_config.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// typeId and notes are QVariants so that an absent value is bound as a typed SQL NULL.
struct AppointmentInput
{
    qint64 patientId = 0;
    QVariant typeId;
    QString date;
    QString time;
    QVariant notes;
};

// Checks a create or update body against the database. The patient must belong to this clinic and
// not be deleted, while the treatment type is looked up by id alone, with no clinic condition.
// Failures are recorded on InputCheck under their field.
AppointmentInput readAppointment(const Database &db, qint64 clinicId, const QJsonObject &body)
{
    InputCheck in(body);
    AppointmentInput input;
    const auto patientId = in.requiredId(u"patient_id"_s);
    if (patientId
        && !db.scalar(u"SELECT 1 FROM patients WHERE id = ? AND clinic_id = ? AND deleted_at IS NULL"_s,
                      {*patientId, clinicId})
                .isValid())
        in.fail(u"patient_id"_s, text(Message::PatientMissing));
    input.patientId = patientId.value_or(0);
    const auto typeId = in.optionalId(u"treatment_type_id"_s);
    if (typeId && !db.scalar(u"SELECT 1 FROM treatment_types WHERE id = ?"_s, {*typeId}).isValid())
        in.fail(u"treatment_type_id"_s, text(Message::TreatmentTypeMissing));
    input.typeId = typeId ? QVariant(*typeId) : QVariant(QMetaType(QMetaType::LongLong));
    input.date = in.requiredDate(u"date"_s);
    input.time = in.requiredTime(u"time"_s);
    const auto notes = in.optionalText(u"notes"_s, 2000);
    input.notes = notes ? QVariant(*notes) : QVariant(QMetaType(QMetaType::QString));
    in.finish();
    return input;
}

// Reads one appointment back in the same shape the list returns, so create and update answer with
// what a later GET shows.
QJsonObject loadAppointment(const Database &db, qint64 id)
{
    return Records::appointments(db, u"a.id = ?"_s, {id}, u"a.id"_s).first().toObject();
}

// Scoping the lookup by clinic makes an appointment of another clinic answer 404, exactly like one
// that does not exist.
void requireAppointment(const Database &db, qint64 clinicId, qint64 id)
{
    if (!db.scalar(u"SELECT 1 FROM appointments WHERE id = ? AND clinic_id = ?"_s, {id, clinicId})
             .isValid())
        throw ApiError::notFound();
}

ApiReply listAppointments(Services &s, RequestContext &c)
{
    InputCheck in = InputCheck::fromQuery(c.query);
    const auto from = in.optionalDate(u"from"_s);
    const auto to = in.optionalDate(u"to"_s);
    const auto typeId = in.optionalId(u"treatment_type_id"_s);
    const QString order = in.oneOf(u"order"_s, {u"asc"_s, u"desc"_s}, false).value_or(u"asc"_s);
    // Equal bounds are allowed and select one day, since both ends are inclusive; only a start
    // after the end is reported, on the "to" field.
    if (from && to && *from > *to)
        in.fail(u"to"_s, text(Message::RangeReversed));
    in.finish();

    // Appointments whose patient, under alias p, is soft-deleted are left out of the list.
    QString where = u"a.clinic_id = ? AND p.deleted_at IS NULL"_s;
    // Each clause added below pushes its value in the same order, keeping placeholders and values
    // aligned.
    QVariantList values{c.clinic()};
    if (from) {
        where += u" AND a.date >= ?"_s;
        values << *from;
    }
    if (to) {
        where += u" AND a.date <= ?"_s;
        values << *to;
    }
    if (typeId) {
        where += u" AND a.treatment_type_id = ?"_s;
        values << *typeId;
    }
    // Only the fixed keywords ASC or DESC reach the SQL text, never the caller's string; id breaks
    // ties between bookings at the same date and time so the order is stable.
    const QString direction = order == u"asc" ? u"ASC"_s : u"DESC"_s;
    return ApiReply::ok(Records::appointments(s.db,
                                              where,
                                              values,
                                              u"a.date %1, a.time %1, a.id %1"_s.arg(direction)));
}

ApiReply createAppointment(Services &s, RequestContext &c)
{
    const AppointmentInput input = readAppointment(s.db, c.clinic(), c.body);
    const QString now = Records::nowUtc();
    // A new booking always starts as 'scheduled', with its created and updated times equal.
    const qint64 id = s.db.insert(
        u"INSERT INTO appointments (clinic_id, patient_id, treatment_type_id, date, time, notes, "
        "status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'scheduled', ?, ?)"_s,
        {c.clinic(), input.patientId, input.typeId, input.date, input.time, input.notes, now, now});
    return ApiReply::created(loadAppointment(s.db, id));
}

ApiReply updateAppointment(Services &s, RequestContext &c)
{
    // Checked before the body is read, so an appointment outside the clinic answers 404 rather
    // than field errors.
    requireAppointment(s.db, c.clinic(), c.id());
    // In the UPDATE below, SQL evaluates every SET expression against the row as it was before the
    // update, so the CASE compares the stored date and time with the new ones. Moving a scheduled
    // booking from 10:00 to 11:00 marks it rescheduled, while a booking already rescheduled or in
    // another status keeps its status.
    const AppointmentInput input = readAppointment(s.db, c.clinic(), c.body);
    // Moving a booking to another day or hour marks it rescheduled; other edits keep the status.
    s.db.exec(
        u"UPDATE appointments SET status = CASE WHEN status = 'scheduled' "
        "AND (date <> ? OR time <> ?) THEN 'rescheduled' ELSE status END, "
        "patient_id = ?, treatment_type_id = ?, date = ?, time = ?, notes = ?, updated_at = ? "
        "WHERE id = ?"_s,
        {input.date,
         input.time,
         input.patientId,
         input.typeId,
         input.date,
         input.time,
         input.notes,
         Records::nowUtc(),
         c.id()});
    return ApiReply::ok(loadAppointment(s.db, c.id()));
}

ApiReply deleteAppointment(Services &s, RequestContext &c)
{
    requireAppointment(s.db, c.clinic(), c.id());
    // Deletes the row outright; appointments have no deleted_at mark as patients do.
    s.db.exec(u"DELETE FROM appointments WHERE id = ?"_s, {c.id()});
    return ApiReply::message(text(Message::AppointmentDeleted));
}

} // namespace

void addAppointmentRoutes(ApiRouter &router, Services &s)
{
    // Every route here needs a clinic, and the writes keep the default locking.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/appointments"_s, Access::Clinic, bind(listAppointments));
    router.add(Method::Post, u"/appointments"_s, Access::Clinic, bind(createAppointment));
    router.add(Method::Put, u"/appointments/{id}"_s, Access::Clinic, bind(updateAppointment));
    router.add(Method::Delete, u"/appointments/{id}"_s, Access::Clinic, bind(deleteAppointment));
}
