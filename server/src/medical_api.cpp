// A patient's medical history and the medication check that reads it.
#include "api_groups.h"
#include "api_router.h"
#include "database.h"
#include "input_check.h"
#include "medication_advisor.h"
#include "records.h"
#include "server_config.h"

#include <QJsonDocument>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using Method = QHttpServerRequest::Method;
using MessageLanguage::Message;
using MessageLanguage::text;

namespace {

// The medication and allergy lists are stored as JSON array text. Input that does not parse as an
// array, including NULL, yields an empty list, and items that are not strings become empty
// strings.
QStringList textsFromJson(const QVariant &stored)
{
    QStringList texts;
    const QJsonArray items = QJsonDocument::fromJson(stored.toByteArray()).array();
    for (const QJsonValue &item : items)
        texts.append(item.toString());
    return texts;
}

QVariant intOrNull(const std::optional<int> &value)
{
    // An empty optional becomes a NULL of type Int rather than an invalid QVariant, so the bound
    // parameter is stored as NULL. textOrNull does the same for strings.
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}

QVariant textOrNull(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::QString));
}

// Runs a query that has one bound parameter and reads its first column of each row as an integer
// id.
QJsonArray idsOf(const Database &db, const QString &sql, qint64 patientId)
{
    QSqlQuery q = db.exec(sql, {patientId});
    QJsonArray ids;
    while (q.next())
        ids.append(q.value(0).toLongLong());
    return ids;
}

ApiReply showRecord(Services &s, RequestContext &c)
{
    // Scope::requirePatient is called with the caller's clinic before any of the patient's data is
    // read.
    Scope::requirePatient(s.db, c.clinic(), c.id());
    QSqlQuery patient = s.db.exec(u"SELECT id, gender, age FROM patients WHERE id = ?"_s, {c.id()});
    patient.next();
    QSqlQuery q
        = s.db.exec(u"SELECT notes, medications, allergies, marital_status, "
                    "maternity_status, pregnancy_month FROM medical_records WHERE patient_id = ?"_s,
                    {c.id()});
    // These are the defaults answered when the patient has no medical_records row yet: empty notes
    // and lists, and null for everything else.
    QJsonObject record{
        {u"notes"_s, u""_s},
        {u"medication_items"_s, QJsonArray()},
        {u"allergy_items"_s, QJsonArray()},
        {u"marital_status"_s, QJsonValue::Null},
        {u"maternity_status"_s, QJsonValue::Null},
        {u"pregnancy_month"_s, QJsonValue::Null},
    };
    if (q.next()) {
        // The same keys as the defaults, so the reply has one shape whether or not a row exists.
        record = {
            {u"notes"_s, q.value(0).toString()},
            {u"medication_items"_s, QJsonArray::fromStringList(textsFromJson(q.value(1)))},
            {u"allergy_items"_s, QJsonArray::fromStringList(textsFromJson(q.value(2)))},
            {u"marital_status"_s, Records::textOrNull(q.value(3))},
            {u"maternity_status"_s, Records::textOrNull(q.value(4))},
            {u"pregnancy_month"_s, Records::intOrNull(q.value(5))},
        };
    }
    return ApiReply::ok(QJsonObject{
        {u"record"_s, record},
        {u"patient"_s,
         QJsonObject{{u"id"_s, patient.value(0).toLongLong()},
                     {u"gender"_s, Records::textOrNull(patient.value(1))},
                     {u"age"_s, Records::intOrNull(patient.value(2))}}},
        {u"lifestyles"_s,
         idsOf(s.db,
               u"SELECT lifestyle_type_id FROM patient_lifestyles WHERE patient_id = ? ORDER BY position"_s,
               c.id())},
        {u"health_problems"_s,
         idsOf(s.db,
               u"SELECT health_problem_type_id FROM patient_health_problems WHERE patient_id = ? "
               "ORDER BY position"_s,
               c.id())},
    });
}

ApiReply saveRecord(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    InputCheck in(c.body);
    const QStringList medications = in.textList(u"medications"_s, 100, 200);
    const QStringList allergies = in.textList(u"allergies"_s, 100, 200);
    // A null string from rawText becomes an empty one, so this path never stores NULL notes.
    QString notes = in.rawText(u"notes"_s, 10000, false);
    if (notes.isNull())
        notes = u""_s;
    const auto marital = in.oneOf(u"marital_status"_s, {u"single"_s, u"married"_s}, false);
    const auto maternity = in.oneOf(u"maternity_status"_s,
                                    {u"pregnant"_s, u"breastfeeding"_s},
                                    false);
    auto month = in.optionalInt(u"pregnancy_month"_s, 1, 9);
    // A month is demanded only for a pregnancy. The failed() test keeps a second error off the
    // field when the month was sent but already failed its own 1 to 9 check.
    if (maternity == u"pregnant" && !month && !in.failed(u"pregnancy_month"_s))
        in.fail(u"pregnancy_month"_s, text(Message::PregnancyMonthMissing));
    // A month sent with any other status is dropped, so the record stores NULL for it.
    if (maternity != u"pregnant")
        month.reset();
    const QList<qint64> lifestyleIds = in.idList(u"lifestyle_ids"_s, 100);
    const QList<qint64> problemIds = in.idList(u"health_problem_ids"_s, 100);
    // Each id must exist. The first missing id fails the field and the loop stops, so only one id
    // is reported.
    for (const qint64 id : lifestyleIds) {
        if (!s.db.scalar(u"SELECT 1 FROM lifestyle_types WHERE id = ?"_s, {id}).isValid()) {
            in.fail(u"lifestyle_ids"_s, text(Message::LifestyleMissing, {QString::number(id)}));
            break;
        }
    }
    for (const qint64 id : problemIds) {
        // Health-problem ids must also be shared types or belong to the caller's clinic, matching
        // what healthProblemTypes lists.
        if (!s.db.scalar(u"SELECT 1 FROM health_problem_types WHERE id = ? "
                         "AND (clinic_id IS NULL OR clinic_id = ?)"_s,
                         {id, c.clinic()})
                 .isValid()) {
            in.fail(u"health_problem_ids"_s,
                    text(Message::HealthProblemMissing, {QString::number(id)}));
            break;
        }
    }
    // Every check, including the database lookups, runs before the Transaction below opens.
    in.finish();

    // The record upsert and the rewrite of both link lists run inside one Transaction, which is
    // committed only after all of them.
    Transaction transaction(s.db);
    // ON CONFLICT (patient_id) keeps one record row per patient. The lists are stored as compact
    // JSON array text, which textsFromJson reads back.
    s.db.exec(
        u"INSERT INTO medical_records (patient_id, notes, medications, allergies, marital_status, "
        "maternity_status, pregnancy_month, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (patient_id) DO UPDATE SET notes = excluded.notes, "
        "medications = excluded.medications, allergies = excluded.allergies, "
        "marital_status = excluded.marital_status, maternity_status = excluded.maternity_status, "
        "pregnancy_month = excluded.pregnancy_month, updated_at = excluded.updated_at"_s,
        {c.id(),
         notes,
         QString::fromUtf8(
             QJsonDocument(QJsonArray::fromStringList(medications)).toJson(QJsonDocument::Compact)),
         QString::fromUtf8(
             QJsonDocument(QJsonArray::fromStringList(allergies)).toJson(QJsonDocument::Compact)),
         textOrNull(marital),
         textOrNull(maternity),
         intOrNull(month),
         Records::nowUtc()});
    // The links are replaced rather than merged. Each id is reinserted with its index as position,
    // so lifestyle_ids [7, 3] become rows at positions 0 and 1.
    s.db.exec(u"DELETE FROM patient_lifestyles WHERE patient_id = ?"_s, {c.id()});
    for (qsizetype i = 0; i < lifestyleIds.size(); ++i)
        s.db.exec(
            u"INSERT INTO patient_lifestyles (patient_id, lifestyle_type_id, position) VALUES (?, ?, ?)"_s,
            {c.id(), lifestyleIds.at(i), static_cast<int>(i)});
    s.db.exec(u"DELETE FROM patient_health_problems WHERE patient_id = ?"_s, {c.id()});
    for (qsizetype i = 0; i < problemIds.size(); ++i)
        s.db.exec(
            u"INSERT INTO patient_health_problems (patient_id, health_problem_type_id, position) "
            "VALUES (?, ?, ?)"_s,
            {c.id(), problemIds.at(i), static_cast<int>(i)});
    transaction.commit();
    return ApiReply::message(text(Message::MedicalRecordSaved));
}

ApiReply checkMedication(Services &s, RequestContext &c)
{
    Scope::requirePatient(s.db, c.clinic(), c.id());
    InputCheck in(c.body);
    const QString drug = in.requiredText(u"medication"_s, 120);
    in.finish();

    // Fields whose columns are NULL stay unset in facts, and the advisor then reports them as not
    // recorded.
    PatientFacts facts;
    QSqlQuery patient = s.db.exec(u"SELECT gender, age FROM patients WHERE id = ?"_s, {c.id()});
    patient.next();
    if (!patient.value(0).isNull())
        facts.gender = patient.value(0).toString();
    if (!patient.value(1).isNull())
        facts.age = patient.value(1).toInt();
    QSqlQuery record
        = s.db.exec(u"SELECT medications, allergies, maternity_status, pregnancy_month "
                    "FROM medical_records WHERE patient_id = ?"_s,
                    {c.id()});
    if (record.next()) {
        facts.medications = textsFromJson(record.value(0));
        facts.allergies = textsFromJson(record.value(1));
        if (!record.value(2).isNull())
            facts.maternityStatus = record.value(2).toString();
        if (!record.value(3).isNull())
            facts.pregnancyMonth = record.value(3).toInt();
    }
    QSqlQuery problems = s.db.exec(
        u"SELECT h.name_ar, h.name_en FROM patient_health_problems p "
        "JOIN health_problem_types h ON h.id = p.health_problem_type_id WHERE p.patient_id = ? "
        "ORDER BY p.position"_s,
        {c.id()});
    // Each problem is passed to the advisor as its Arabic name, followed by " / " and the English
    // name when one is stored. The advisor's keyword match can then hit words in either language.
    while (problems.next()) {
        const QString en = problems.value(1).toString();
        facts.healthProblems.append(en.isEmpty() ? problems.value(0).toString()
                                                 : problems.value(0).toString() + u" / "_s + en);
    }
    return ApiReply::ok(assessMedication(drug, facts));
}

} // namespace

void addMedicalRoutes(ApiRouter &router, Services &s)
{
    const auto bind = [&s](GroupHandler handler) { return withServices(s, handler); };
    router.add(Method::Get, u"/patients/{id}/medical-record"_s, Access::Clinic, bind(showRecord));
    router.add(Method::Put, u"/patients/{id}/medical-record"_s, Access::Clinic, bind(saveRecord));
    router.add(Method::Post,
               u"/patients/{id}/check-medication"_s,
               Access::Clinic,
               bind(checkMedication));
}
