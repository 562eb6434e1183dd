// Patients of the current clinic: the searchable list, the file with treatments and
// appointments, changes, deletion and the unpaid summary.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "image_store.h"
#include "input_check.h"
#include "json_writer.h"
#include "ledger.h"
#include "money.h"
#include "records.h"
#include "server_config.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// Sort keys the list accepts and the SQL each stands for; anything else is refused with 422.
const QList<std::pair<QString, QString>> sortKeys = {
    {u"created_at"_s, u"p.created_at"_s},
    {u"name"_s, u"p.name COLLATE NOCASE"_s},
    {u"age"_s, u"p.age"_s},
    {u"last_treatment"_s, u"last_treatment"_s},
    {u"next_appointment"_s, u"next_appointment"_s},
};

// The backslash is doubled first, so the escapes added for % and _ are not doubled in turn. This
// matches the ESCAPE '\' clauses of listPatients; for example, "50%" becomes "50\%".
QString escapeLike(QString text)
{
    text.replace(u"\\"_s, u"\\\\"_s);
    text.replace(u"%"_s, u"\\%"_s);
    text.replace(u"_"_s, u"\\_"_s);
    return text;
}

QVariant nullable(const std::optional<QString> &text)
{
    // An empty optional binds as an SQL NULL typed as a string.
    return text ? QVariant(*text) : QVariant(QMetaType(QMetaType::QString));
}

QJsonObject loadPatient(const Database &db, qint64 patientId)
{
    // The columns are written with the alias p, and patientFrom reads them from column 0 of the
    // row.
    QSqlQuery q = db.exec(u"SELECT "_s + Records::patientColumns(u"p"_s, {})
                              + u" FROM patients p WHERE p.id = ?"_s,
                          {patientId});
    q.next();
    return Records::patientFrom(q, 0);
}

// Builds one filtered, ordered and limited query over the clinic's live patients. Every query
// parameter is read before finish() is called. The bound values must follow the order in which the
// placeholders appear in the final SQL text.
ApiReply listPatients(Services &s, RequestContext &c)
{
    InputCheck in = InputCheck::fromQuery(c.query);
    const auto search = in.optionalText(u"search"_s, 100);
    const auto gender = in.oneOf(u"gender"_s, {u"male"_s, u"female"_s}, false);
    const auto typeId = in.optionalId(u"treatment_type_id"_s);
    const auto date = in.optionalDate(u"date"_s);
    QStringList keys;
    for (const auto &key : sortKeys)
        keys.append(key.first);
    const QString sort = in.oneOf(u"sort"_s, keys, false).value_or(u"created_at"_s);
    const QString order = in.oneOf(u"order"_s, {u"asc"_s, u"desc"_s}, false).value_or(u"desc"_s);
    // The page size ranges from 1 to 200 and defaults to 50. Only a LIMIT is applied, so the first
    // rows of the chosen order are returned.
    const int perPage = in.optionalInt(u"per_page"_s, 1, 200).value_or(50);
    in.finish();

    // The filters, on the clinic's live patients (a partial index covers the default order).
    QString where = u" FROM patients p WHERE p.clinic_id = ? AND p.deleted_at IS NULL"_s;
    QVariantList filterValues{c.clinic()};
    if (search) {
        // LIKE ignores the case of Latin letters; Arabic has none to ignore. Numbers are kept
        // international, so a number typed the national way ("0944 ...") is matched by its
        // digits without the leading zeros.
        QString digits = *search;
        // Worked example: "0944 123" leaves the digits "0944123", which lose their leading zero
        // and become "944123".
        digits.remove(QRegularExpression(u"[^0-9]"_s));
        while (digits.startsWith(u'0'))
            digits.remove(0, 1);
        where
            += u" AND (p.name LIKE ? ESCAPE '\\' OR p.phone LIKE ? ESCAPE '\\' OR (? <> '' AND p.phone LIKE ?))"_s;
        const QString pattern = u'%' + escapeLike(*search) + u'%';
        // A search counts as a number only with at least three digits and nothing but digits,
        // spaces, +, (, ) and -. For a search such as "Ali", the empty string bound below switches
        // off the digits branch of the filter.
        const bool numeric = digits.size() >= 3
                             && !search->contains(QRegularExpression(u"[^0-9 +()-]"_s));
        // Binds the placeholders in text order: name pattern, phone pattern, the digits-or-empty
        // switch, then the digits pattern. The digits need no escaping because they hold only 0-9.
        filterValues << pattern << pattern << (numeric ? digits : QString(u""_s))
                     << QString(u'%' + digits + u'%');
    }
    if (gender) {
        where += u" AND p.gender = ?"_s;
        filterValues << *gender;
    }
    if (typeId) {
        where += u" AND EXISTS (SELECT 1 FROM treatments t WHERE t.patient_id = p.id "
                 "AND t.treatment_type_id = ?)"_s;
        filterValues << *typeId;
    }
    if (date) {
        where
            += u" AND (EXISTS (SELECT 1 FROM treatments t WHERE t.patient_id = p.id AND t.date = "
               u"?) "
               "OR EXISTS (SELECT 1 FROM appointments a WHERE a.patient_id = p.id AND a.date = ?))"_s;
        filterValues << *date << *date;
    }
    QString expression;
    // The sort key has already gone through oneOf against the keys of sortKeys, so this lookup
    // finds its SQL expression.
    for (const auto &key : sortKeys) {
        if (key.first == sort)
            expression = key.second;
    }
    // "(x) IS NULL" is 0 for rows with a value and 1 for rows without, so rows with no value come
    // last in both directions. Adding p.id with the same direction keeps ties in a fixed order.
    const QString direction = order == u"asc" ? u"ASC"_s : u"DESC"_s;
    // Rows without a value (no age, no treatment, nothing booked) come last in either order;
    // created_at always has one, which lets the index give the order.
    const QString ordering = sort == u"created_at"
                                 ? u" ORDER BY p.created_at %1, p.id %1"_s.arg(direction)
                                 : u" ORDER BY (%1) IS NULL, %1 %2, p.id %2"_s.arg(expression,
                                                                                   direction);

    // Local time to the minute. It is compared as text with "date time" strings, so appointments
    // booked at or after the current minute count as next. Cancelled appointments never do.
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm"_s);
    const QString figures
        = u", (SELECT MAX(t.date) FROM treatments t WHERE t.patient_id = p.id) AS last_treatment, "
          "(SELECT MIN(a.date || ' ' || a.time) FROM appointments a WHERE a.patient_id = p.id "
          "AND a.status <> 'cancelled' AND a.date || ' ' || a.time >= ?) AS next_appointment"_s;
    QString sql;
    QVariantList values;
    if (sort == u"last_treatment" || sort == u"next_appointment") {
        // The order needs the per-patient figures of every row.
        sql = u"SELECT "_s + Records::patientColumns(u"p"_s, {}) + figures + where + ordering
              + u" LIMIT ?"_s;
        // `now` goes first because its placeholder sits in the SELECT list, ahead of the WHERE
        // placeholders.
        values << now << filterValues << perPage;
    } else {
        // The figures only order those two sorts; the reply has no field for them.
        sql = u"SELECT "_s + Records::patientColumns(u"p"_s, {}) + where + ordering + u" LIMIT ?"_s;
        values << filterValues << perPage;
    }

    QSqlQuery q = s.db.exec(sql, values);
    // Written straight from the rows: a page is the server's most asked-for reply.
    JsonWriter list;
    list.beginArray();
    while (q.next())
        Records::writePatient(list, q, 0);
    list.endArray();
    // okJson carries raw JSON bytes, which respondApi wraps as {"data": ...} without parsing them
    // again.
    return ApiReply::okJson(list.take());
}

// Each optional field that is left empty is stored as NULL.
struct PatientInput
{
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<int> age;
    std::optional<QString> gender;
    std::optional<QString> referringDoctor;
};

PatientInput readPatient(const QJsonObject &body)
{
    InputCheck in(body);
    PatientInput input;
    // Limits: a name of up to 120 characters is required, the address may have up to 255
    // characters, age must lie between 0 and 130, and the referring doctor may have up to 120
    // characters.
    input.name = in.requiredText(u"name"_s, 120);
    input.phone = in.phone(u"phone"_s, false);
    input.address = in.optionalText(u"address"_s, 255);
    input.age = in.optionalInt(u"age"_s, 0, 130);
    input.gender = in.oneOf(u"gender"_s, {u"male"_s, u"female"_s}, false);
    input.referringDoctor = in.optionalText(u"referring_doctor"_s, 120);
    in.finish();
    return input;
}

QVariantList columnValues(const PatientInput &input)
{
    // The order matches the column lists of both the INSERT in createPatient and the UPDATE in
    // updatePatient. An absent age binds as an integer-typed NULL.
    return {input.name,
            nullable(input.phone),
            nullable(input.address),
            input.age ? QVariant(*input.age) : QVariant(QMetaType(QMetaType::Int)),
            nullable(input.gender),
            nullable(input.referringDoctor)};
}

ApiReply createPatient(Services &s, RequestContext &c)
{
    const PatientInput input = readPatient(c.body);
    const QString now = Records::nowUtc();
    QVariantList values{c.clinic()};
    // The clinic comes first, then the six patient columns, then created_at and updated_at with
    // the same time.
    values << columnValues(input) << now << now;
    const qint64 id = s.db.insert(
        u"INSERT INTO patients (clinic_id, name, phone, address, age, gender, referring_doctor, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        values);
    // The reply reloads the row, so it shows the patient as stored.
    return ApiReply::created(loadPatient(s.db, id));
}

ApiReply showPatient(Services &s, RequestContext &c)
{
    // Runs with the clinic and id before anything is read, and it is the same first step of every
    // per-patient handler here.
    Scope::requirePatient(s.db, c.clinic(), c.id());
    QJsonObject patient = loadPatient(s.db, c.id());
    patient.insert(u"treatments"_s, Records::treatmentsOfPatient(s.db, c.id()));
    // The patient's appointments are listed newest first, with the id breaking ties.
    patient.insert(u"appointments"_s,
                   Records::appointments(s.db,
                                         u"a.patient_id = ?"_s,
                                         {c.id()},
                                         u"a.date DESC, a.time DESC, a.id DESC"_s));
    return ApiReply::ok(patient);
}

ApiReply updatePatient(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    const PatientInput input = readPatient(c.body);
    QVariantList values = columnValues(input);
    // The six column values, then updated_at, then the id of the WHERE clause. created_at is left
    // as it was.
    values << Records::nowUtc() << c.id();
    s.db.exec(u"UPDATE patients SET name = ?, phone = ?, address = ?, age = ?, gender = ?, "
              "referring_doctor = ?, updated_at = ? WHERE id = ?"_s,
              values);
    return ApiReply::ok(loadPatient(s.db, c.id()));
}

ApiReply deletePatient(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    // The record is kept, marked deleted, for the invoices and accounts that name the patient;
    // only the bookings go, so the calendar shows no one who has left.
    // The pictures go too: their addresses must not outlive the patient.
    Transaction transaction(s.db);
    QStringList files;
    // The file names are collected before the image rows are deleted, since they cannot be read
    // afterwards.
    QSqlQuery q = s.db.exec(u"SELECT i.file_name FROM treatment_images i JOIN treatments t ON "
                            "t.id = i.treatment_id WHERE t.patient_id = ?"_s,
                            {c.id()});
    while (q.next())
        files.append(q.value(0).toString());
    // Ends the read before the writes that follow in the same transaction.
    q.finish();
    // Only the image rows are deleted; the treatments themselves remain.
    s.db.exec(u"DELETE FROM treatment_images WHERE treatment_id IN "
              "(SELECT id FROM treatments WHERE patient_id = ?)"_s,
              {c.id()});
    s.db.exec(u"UPDATE patients SET deleted_at = ? WHERE id = ?"_s, {Records::nowUtc(), c.id()});
    s.db.exec(u"DELETE FROM appointments WHERE patient_id = ?"_s, {c.id()});
    // The names are handed over while the transaction is still open. If any step above throws,
    // commit() is never reached.
    removeFilesAfterCommit(s, files);
    transaction.commit();
    return ApiReply::message(text(Message::PatientDeleted));
}

ApiReply unpaidSummary(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    QJsonArray totals;
    // Gives one entry per currency returned by the Ledger; with none, has_unpaid is false and
    // totals is empty.
    for (const auto &[currency, owed] : Ledger::unpaidOfPatient(s.db, c.id()))
        totals.append(QJsonObject{{u"currency"_s, currency}, {u"remaining"_s, Money::toJson(owed)}});
    return ApiReply::ok(QJsonObject{{u"has_unpaid"_s, !totals.isEmpty()}, {u"totals"_s, totals}});
}

} // namespace

void addPatientRoutes(ApiRouter &router, Services &s)
{
    // Every route here uses Access::Clinic, so respondApi authenticates the token and picks the
    // clinic before any handler runs.
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/patients"_s, Access::Clinic, bind(listPatients));
    router.add(Method::Post, u"/patients"_s, Access::Clinic, bind(createPatient));
    router.add(Method::Get, u"/patients/{id}"_s, Access::Clinic, bind(showPatient));
    router.add(Method::Put, u"/patients/{id}"_s, Access::Clinic, bind(updatePatient));
    router.add(Method::Delete, u"/patients/{id}"_s, Access::Clinic, bind(deletePatient));
    router.add(Method::Get, u"/patients/{id}/unpaid-summary"_s, Access::Clinic, bind(unpaidSummary));
}
