#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Database;
class JsonWriter;
class QSqlQuery;
#include <QVariant>

// The JSON forms of stored records, exactly as the client reads them: ids as integers, texts as
// strings or null, dates yyyy-MM-dd, times HH:mm.
namespace Records {

QJsonValue textOrNull(const QVariant &value);
QJsonValue intOrNull(const QVariant &value);
QString nowUtc();
QString today();

QJsonObject user(const Database &db, qint64 userId);
QJsonArray clinicsOf(const Database &db, qint64 userId);
QJsonObject clinic(const QSqlQuery &row);

// Columns to select for lookupFrom()/patientFrom(): "<alias>.id AS <prefix>id, ...".
QString lookupColumns(const QString &alias, const QString &prefix);
QString patientColumns(const QString &alias, const QString &prefix);
QJsonValue lookupFrom(const QSqlQuery &row, const QString &prefix);
QJsonObject lookup(const QSqlQuery &row);
// The columns in the order patientColumns() gives them, starting at `firstColumn`.
QJsonObject patientFrom(const QSqlQuery &row, int firstColumn);
// The same record written straight as JSON, from the columns at `firstColumn` on.
void writePatient(JsonWriter &out, const QSqlQuery &row, int firstColumn);
QString initials(const QString &name);

QJsonArray treatmentsOfPatient(const Database &db, qint64 patientId);
QJsonObject treatment(const Database &db, qint64 treatmentId);
// `where` and `orderBy` are SQL of the caller's own making; values are bound.
QJsonArray appointments(const Database &db,
                        const QString &where,
                        const QVariantList &values,
                        const QString &orderBy);

QString imageFolder();

} // namespace Records

// Lookups that answer 404 for records outside the caller's clinic, whatever their id.
namespace Scope {
void requirePatient(const Database &db, qint64 clinicId, qint64 patientId);
// Answers the treatment's patient.
qint64 requireTreatment(const Database &db, qint64 clinicId, qint64 treatmentId);
} // namespace Scope
