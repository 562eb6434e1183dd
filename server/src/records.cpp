/*
 * Turns SQL rows into the JSON records the API answers with, and checks that a patient or
 * treatment belongs to a clinic. Column lists built by lookupColumns() and patientColumns() are
 * spliced into callers' SELECTs. lookupFrom() reads those columns back by prefixed name, while
 * patientFrom() and writePatient() read them by position. patientFrom() builds a QJsonObject, and
 * writePatient() streams the same members through a JsonWriter. Treatments are assembled with two
 * extra queries each, for teeth and images. The Scope functions throw ApiError::notFound() for
 * rows outside the clinic or soft-deleted.
 */
#include "records.h"

#include "api_types.h"
#include "database.h"
#include "image_store.h"
#include "json_writer.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace Records {

// SQL NULL becomes JSON null; any other value is converted with toString(), so a numeric column
// comes out as its digits in a string.
QJsonValue textOrNull(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    return value.toString();
}

// Non-null values go through toLongLong(), so a text that is not a number yields 0 rather than
// null.
QJsonValue intOrNull(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    return value.toLongLong();
}

// UTC with Qt::ISODate, so the text carries a trailing "Z".
QString nowUtc()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Uses the local calendar date, not UTC, so near midnight it can differ from the date part of
// nowUtc().
QString today()
{
    return QDate::currentDate().toString(u"yyyy-MM-dd"_s);
}

QJsonObject clinic(const QSqlQuery &row)
{
    // The column holds a JSON array as text; unparsable text, a non-array or an empty array all
    // give an empty array here, which falls back to USD and SYP.
    QJsonArray currencies = QJsonDocument::fromJson(row.value(u"currencies"_s).toByteArray()).array();
    if (currencies.isEmpty())
        currencies = {u"USD"_s, u"SYP"_s};
    // single_currency is also forced true by fewer than two currencies: a stored ["USD"] answers
    // true even when the column is 0.
    return {
        {u"id"_s, row.value(u"id"_s).toLongLong()},
        {u"name"_s, row.value(u"name"_s).toString()},
        {u"phone"_s, textOrNull(row.value(u"phone"_s))},
        {u"address"_s, textOrNull(row.value(u"address"_s))},
        {u"country_code"_s, textOrNull(row.value(u"country_code"_s))},
        {u"currencies"_s, currencies},
        {u"default_currency"_s, row.value(u"default_currency"_s).toString()},
        {u"single_currency"_s, row.value(u"single_currency"_s).toBool() || currencies.size() < 2},
    };
}

QJsonArray clinicsOf(const Database &db, qint64 userId)
{
    // Only clinics the user is a member of, ordered by id so the list is stable between calls.
    QSqlQuery q = db.exec(u"SELECT c.* FROM clinics c JOIN clinic_members m ON m.clinic_id = c.id "
                          "WHERE m.user_id = ? ORDER BY c.id"_s,
                          {userId});
    QJsonArray clinics;
    while (q.next())
        clinics.append(clinic(q));
    return clinics;
}

QJsonObject user(const Database &db, qint64 userId)
{
    QSqlQuery q = db.exec(
        u"SELECT id, name, email, phone, date_of_birth, gender, language, theme, profile_completed "
        "FROM users WHERE id = ?"_s,
        {userId});
    // An unknown id answers an empty object, not an error.
    if (!q.next())
        return {};
    return {
        {u"id"_s, q.value(0).toLongLong()},
        {u"name"_s, q.value(1).toString()},
        {u"email"_s, textOrNull(q.value(2))},
        {u"phone"_s, textOrNull(q.value(3))},
        {u"date_of_birth"_s, textOrNull(q.value(4))},
        {u"gender"_s, textOrNull(q.value(5))},
        {u"language"_s, q.value(6).toString()},
        {u"theme"_s, q.value(7).toString()},
        {u"profile_completed"_s, q.value(8).toBool()},
        {u"clinics"_s, clinicsOf(db, userId)},
    };
}

QString lookupColumns(const QString &alias, const QString &prefix)
{
    // lookupColumns("tt", "type_") gives "tt.id AS type_id, tt.name_ar AS type_name_ar, tt.name_en
    // AS type_name_en, tt.audience AS type_audience".
    return u"%1.id AS %2id, %1.name_ar AS %2name_ar, %1.name_en AS %2name_en, "
           "%1.audience AS %2audience"_s.arg(alias, prefix);
}

QString patientColumns(const QString &alias, const QString &prefix)
{
    // The order is load-bearing: patientFrom() and writePatient() read offsets 0 to 7 in exactly
    // this order, so reordering or inserting a column breaks both.
    return u"%1.id AS %2id, %1.name AS %2name, %1.phone AS %2phone, %1.address AS %2address, "
           "%1.age AS %2age, %1.gender AS %2gender, %1.referring_doctor AS %2referring_doctor, "
           "%1.created_at AS %2created_at"_s.arg(alias, prefix);
}

QJsonValue lookupFrom(const QSqlQuery &row, const QString &prefix)
{
    // A null id means the LEFT JOIN found no row, so the whole lookup becomes JSON null instead of
    // an object of nulls.
    const QVariant id = row.value(prefix + u"id"_s);
    if (id.isNull())
        return QJsonValue::Null;
    return QJsonObject{
        {u"id"_s, id.toLongLong()},
        {u"name_ar"_s, row.value(prefix + u"name_ar"_s).toString()},
        {u"name_en"_s, textOrNull(row.value(prefix + u"name_en"_s))},
        {u"audience"_s, row.value(prefix + u"audience"_s).toString()},
    };
}

QJsonObject lookup(const QSqlQuery &row)
{
    // With an empty prefix it reads plain id, name_ar, name_en and audience columns; a null id
    // makes toObject() answer an empty object.
    return lookupFrom(row, {}).toObject();
}

namespace {

// A character that is a whole grapheme when another such character follows it: ASCII, Latin
// letters and Arabic letters (none of them a mark, a joiner, a prepended sign or a surrogate).
bool standsAlone(char16_t c)
{
    // Ranges: printable ASCII without the space, U+00C0 to U+024F, and the Arabic letters U+0621
    // to U+064A. Used only as a fast path that skips the boundary finder.
    return (c > 0x20 && c < 0x7f) || (c >= 0xc0 && c <= 0x24f) || (c >= 0x621 && c <= 0x64a);
}

// The length of the first character a reader sees of `word`: a whole grapheme (an emoji, a letter
// with its marks), never half of a surrogate pair.
qsizetype firstGraphemeLength(QStringView word)
{
    // The second character is checked as well, because a combining mark after the first letter
    // would belong to the same grapheme. word must be non-empty, since word[0] is read
    // unconditionally.
    if (standsAlone(word[0].unicode()) && (word.size() == 1 || standsAlone(word[1].unicode())))
        return 1;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word.data(), word.size());
    const qsizetype end = graphemes.toNextBoundary();
    // A finder that reports no boundary (-1) makes the whole word count as one grapheme.
    return end > 0 ? end : word.size();
}

} // namespace

QString initials(const QString &name)
{
    QString result;
    int taken = 0;
    const qsizetype size = name.size();
    // Only U+0020 separates words, so tabs stay inside a word; runs of spaces are skipped.
    // Example: "  ahmad  ali hasan" gives "AA", and the third word is never read.
    for (qsizetype start = 0; start < size && taken < 2;) {
        if (name[start] == u' ') {
            ++start;
            continue;
        }
        qsizetype end = name.indexOf(u' ', start);
        if (end < 0)
            end = size;
        const QStringView word = QStringView(name).sliced(start, end - start);
        const QStringView first = word.first(firstGraphemeLength(word));
        // A lone ASCII character is uppercased in place; anything longer, such as a letter with
        // its marks, is uppercased as a whole string.
        if (first.size() == 1 && first[0].unicode() < 0x80)
            result.append(first[0].toUpper());
        else
            result.append(first.toString().toUpper());
        ++taken;
        start = end;
    }
    return result;
}

QJsonObject patientFrom(const QSqlQuery &row, int firstColumn)
{
    // By position from the first column: a value asked for by name makes the driver build the
    // whole row's field list once for every value.
    const int at = firstColumn;
    // An empty or all-space name gives empty initials, which become null below.
    const QString name = row.value(at + 1).toString();
    const QString initialsText = initials(name);
    // With firstColumn 7 (as in appointments()), id is read from column 7, name from 8 and
    // created_at from 14.
    return {
        {u"id"_s, row.value(at).toLongLong()},
        {u"name"_s, name},
        {u"phone"_s, textOrNull(row.value(at + 2))},
        {u"address"_s, textOrNull(row.value(at + 3))},
        {u"age"_s, intOrNull(row.value(at + 4))},
        {u"gender"_s, textOrNull(row.value(at + 5))},
        {u"referring_doctor"_s, textOrNull(row.value(at + 6))},
        {u"initials"_s,
         initialsText.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(initialsText)},
        {u"created_at"_s, row.value(at + 7).toString()},
    };
}

namespace {

void writeTextOrNull(JsonWriter &out, const QVariant &value)
{
    if (value.isNull())
        out.null();
    else
        out.string(value.toString());
}

} // namespace

void writePatient(JsonWriter &out, const QSqlQuery &row, int firstColumn)
{
    // patientFrom()'s members, in the sorted order QJsonObject gives them.
    const int at = firstColumn;
    const QString name = row.value(at + 1).toString();
    const QString initialsText = initials(name);
    out.beginObject();
    out.key("address"_L1);
    writeTextOrNull(out, row.value(at + 3));
    out.key("age"_L1);
    // Age is written as an integer or null, matching intOrNull() in patientFrom().
    const QVariant age = row.value(at + 4);
    if (age.isNull())
        out.null();
    else
        out.integer(age.toLongLong());
    out.key("created_at"_L1);
    out.string(row.value(at + 7).toString());
    out.key("gender"_L1);
    writeTextOrNull(out, row.value(at + 5));
    out.key("id"_L1);
    out.integer(row.value(at).toLongLong());
    out.key("initials"_L1);
    if (initialsText.isEmpty())
        out.null();
    else
        out.string(initialsText);
    out.key("name"_L1);
    out.string(name);
    out.key("phone"_L1);
    writeTextOrNull(out, row.value(at + 2));
    out.key("referring_doctor"_L1);
    writeTextOrNull(out, row.value(at + 6));
    out.endObject();
}

QString imageFolder()
{
    // The folder name handed to ImageStore::urlPath() when building each treatment image's URL.
    return u"treatment-images"_s;
}

namespace {

QJsonArray treatmentsWhere(const Database &db, const QString &where, const QVariantList &values)
{
    // where is spliced into the SQL unchanged and values are bound to its placeholders. Newest
    // date comes first, and the higher id breaks ties within a date.
    QSqlQuery q = db.exec(
        u"SELECT t.id, t.patient_id, t.treatment_type_id, t.status, t.date, t.notes, t.created_at, "_s
            + lookupColumns(u"tt"_s, u"type_"_s)
            + u" FROM treatments t LEFT JOIN treatment_types tt ON tt.id = t.treatment_type_id "
              "WHERE "_s
            + where + u" ORDER BY t.date DESC, t.id DESC"_s,
        values);
    QJsonArray treatments;
    while (q.next()) {
        const qint64 id = q.value(u"id"_s).toLongLong();
        QJsonArray teeth;
        // Two extra queries per treatment, so a patient with n treatments costs 1 + 2n queries.
        QSqlQuery tq = db.exec(u"SELECT tooth_number, canal_length FROM treatment_teeth "
                               "WHERE treatment_id = ? ORDER BY position, id"_s,
                               {id});
        while (tq.next()) {
            // tooth_number is always a string; canal_length may be null.
            teeth.append(QJsonObject{{u"tooth_number"_s, tq.value(0).toString()},
                                     {u"canal_length"_s, textOrNull(tq.value(1))}});
        }
        QJsonArray images;
        QSqlQuery iq = db.exec(
            u"SELECT id, file_name FROM treatment_images WHERE treatment_id = ? ORDER BY id"_s,
            {id});
        while (iq.next()) {
            images.append(
                QJsonObject{{u"id"_s, iq.value(0).toLongLong()},
                            {u"url"_s, ImageStore::urlPath(imageFolder(), iq.value(1).toString())}});
        }
        treatments.append(QJsonObject{
            {u"id"_s, id},
            {u"patient_id"_s, q.value(u"patient_id"_s).toLongLong()},
            {u"treatment_type_id"_s, intOrNull(q.value(u"treatment_type_id"_s))},
            {u"status"_s, q.value(u"status"_s).toString()},
            {u"date"_s, q.value(u"date"_s).toString()},
            {u"notes"_s, textOrNull(q.value(u"notes"_s))},
            {u"type"_s, lookupFrom(q, u"type_"_s)},
            {u"teeth"_s, teeth},
            {u"images"_s, images},
            {u"created_at"_s, q.value(u"created_at"_s).toString()},
        });
    }
    return treatments;
}

} // namespace

QJsonArray treatmentsOfPatient(const Database &db, qint64 patientId)
{
    return treatmentsWhere(db, u"t.patient_id = ?"_s, {patientId});
}

QJsonObject treatment(const Database &db, qint64 treatmentId)
{
    // The id must name an existing treatment, since first() reads the array's first element.
    return treatmentsWhere(db, u"t.id = ?"_s, {treatmentId}).first().toObject();
}

QJsonArray appointments(const Database &db,
                        const QString &where,
                        const QVariantList &values,
                        const QString &orderBy)
{
    // The patient's columns follow the booking's seven; read by position, since "patient_id"
    // names both a.patient_id and the patient's own id.
    constexpr int patientAt = 7;
    // The inner JOIN drops appointments whose patient row does not exist; deleted patients are not
    // filtered here unless where does it.
    QSqlQuery q = db.exec(
        u"SELECT a.id, a.date, a.time, a.notes, a.status, a.patient_id, a.treatment_type_id, "_s
            + patientColumns(u"p"_s, u"patient_"_s) + u", "_s + lookupColumns(u"tt"_s, u"type_"_s)
            + u" FROM appointments a JOIN patients p ON p.id = a.patient_id "
              "LEFT JOIN treatment_types tt ON tt.id = a.treatment_type_id WHERE "_s
            + where + u" ORDER BY "_s + orderBy,
        values);
    QJsonArray list;
    while (q.next()) {
        list.append(QJsonObject{
            {u"id"_s, q.value(u"id"_s).toLongLong()},
            {u"date"_s, q.value(u"date"_s).toString()},
            {u"time"_s, q.value(u"time"_s).toString()},
            {u"notes"_s, textOrNull(q.value(u"notes"_s))},
            {u"status"_s, q.value(u"status"_s).toString()},
            {u"patient_id"_s, q.value(u"patient_id"_s).toLongLong()},
            {u"treatment_type_id"_s, intOrNull(q.value(u"treatment_type_id"_s))},
            {u"patient"_s, patientFrom(q, patientAt)},
            {u"treatment_type"_s, lookupFrom(q, u"type_"_s)},
        });
    }
    return list;
}

} // namespace Records

namespace Scope {

void requirePatient(const Database &db, qint64 clinicId, qint64 patientId)
{
    // scalar() answering an invalid QVariant means no row matched. A patient of another clinic and
    // a soft-deleted one both answer the same 404.
    if (!db.scalar(u"SELECT 1 FROM patients WHERE id = ? AND clinic_id = ? AND deleted_at IS NULL"_s,
                   {patientId, clinicId})
             .isValid())
        throw ApiError::notFound();
}

qint64 requireTreatment(const Database &db, qint64 clinicId, qint64 treatmentId)
{
    // The clinic is checked through the treatment's patient, and a soft-deleted patient hides its
    // treatments too.
    const QVariant patientId
        = db.scalar(u"SELECT t.patient_id FROM treatments t JOIN patients p ON p.id = t.patient_id "
                    "WHERE t.id = ? AND p.clinic_id = ? AND p.deleted_at IS NULL"_s,
                    {treatmentId, clinicId});
    if (!patientId.isValid())
        throw ApiError::notFound();
    return patientId.toLongLong();
}

} // namespace Scope
