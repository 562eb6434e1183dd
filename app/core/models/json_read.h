#pragma once

#include "core/models/model_format_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The reading rules shared by every record and by screens that work on the server's maps directly.
// The lenient readers (asInt, asDouble, asDateString, asText) never throw; the required* and
// optional* readers throw ModelFormatError on a value of the wrong kind.
namespace JsonRead {

// null gives null; a number gives its integer part (cut toward zero, null outside the int range);
// anything else is read as decimal text, null when that fails.
std::optional<int> asInt(const QJsonValue &value);

// null gives 0; a number gives itself; anything else is read as decimal text, 0 when that fails.
double asDouble(const QJsonValue &value);

// The leading "yyyy-MM-dd" of the value's trimmed text, else the empty text.
QString asDateString(const QJsonValue &value);

// The value of any kind in its text form (11 gives "11", true gives "true"); null and missing stay
// null. Objects and lists give their compact JSON text.
std::optional<QString> asText(const QJsonValue &value);

// Whether the value is a JSON integer. The JSON parser folds a whole number written with a
// fraction ("1.0") into an integer, so that reads as 1; 3.7 does not.
bool isInteger(const QJsonValue &value);

// `id` and every other strictly integer member: a JSON integer, else ModelFormatError.
qint64 requiredId(const QJsonObject &object, QLatin1StringView key = QLatin1StringView("id"));
// A JSON integer, or null when missing or null; any other kind throws.
std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key);

// A text member: a JSON string, or missing/null (giving the fallback, or null); else it throws.
QString text(const QJsonObject &object, QLatin1StringView key, const QString &fallback = {});
std::optional<QString> optionalText(const QJsonObject &object, QLatin1StringView key);

// A nested object, or null when missing or null; any other kind throws.
std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key);

// A list of objects: missing or null gives an empty list; a non-list or a non-object element
// throws.
QList<QJsonObject> objectList(const QJsonValue &value, QLatin1StringView what);

// Reads every element of a list reply with T::fromJson (same rules as objectList).
template<typename T>
QList<T> recordList(const QJsonValue &value, QLatin1StringView what = QLatin1StringView("list"))
{
    QList<T> records;
    const QList<QJsonObject> objects = objectList(value, what);
    records.reserve(objects.size());
    for (const QJsonObject &object : objects)
        records.append(T::fromJson(object));
    return records;
}

// The compact JSON text of any value, scalars included (QJsonDocument holds only objects and
// arrays): a request body, a cache file, a stored preference.
QByteArray jsonText(const QJsonValue &value);

// JSON null for a missing value, else the text.
QJsonValue orNull(const std::optional<QString> &value);

} // namespace JsonRead
