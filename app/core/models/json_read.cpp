/*
 * Implements the JsonRead readers. The lenient converters fold any JSON kind into an int, double,
 * date or text and never throw. The strict member readers throw ModelFormatError naming the key,
 * the kind expected and the kind found. Null and Undefined (what QJsonObject::value gives for an
 * absent key) count alike as absent. asText underlies the lenient readers, and jsonText serialises
 * objects, lists and bare scalars.
 */
#include "core/models/json_read.h"

#include <QJsonDocument>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace JsonRead {
namespace {

QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a boolean"_s;
    case QJsonValue::Double:
        return isInteger(value) ? u"an integer"_s : u"a number"_s;
    case QJsonValue::String:
        return u"a text"_s;
    case QJsonValue::Array:
        return u"a list"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    // Undefined falls through to "missing", as an absent key reads as Undefined.
    case QJsonValue::Undefined:
        break;
    }
    return u"missing"_s;
}

[[noreturn]] void fail(QLatin1StringView key, QLatin1StringView expected, const QJsonValue &value)
{
    // Key "id", expected "an integer" and value 3.7 give: "id" should be an integer, is a number.
    throw ModelFormatError(u"\""_s + key + u"\" should be "_s + expected + u", is "_s
                           + kindName(value));
}

bool isAbsent(const QJsonValue &value)
{
    return value.isNull() || value.isUndefined();
}

} // namespace

bool isInteger(const QJsonValue &value)
{
    // A JSON number held as a whole 64-bit integer reports LongLong through toVariant; one with a
    // fraction reports Double.
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

std::optional<QString> asText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return std::nullopt;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        if (isInteger(value))
            return QString::number(value.toInteger());
        // FloatingPointShortest gives the fewest digits that read back as the same double: 0.1
        // gives "0.1", not a long expansion.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return QString::fromUtf8(jsonText(value));
    }
    return std::nullopt;
}

std::optional<int> asInt(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    if (value.isDouble()) {
        // Truncated before the range test: 2147483647.9 becomes 2147483647 and passes,
        // -2147483649.0 fails, and NaN or an infinity fails isfinite.
        const double whole = std::trunc(value.toDouble());
        if (!std::isfinite(whole) || whole < std::numeric_limits<int>::min()
            || whole > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(whole);
    }
    bool ok = false;
    // Text " 12 " trims to 12. A boolean arrives as "true" or "false" and an object as JSON text;
    // neither parses, so both give null.
    const int parsed = asText(value).value_or(QString()).trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(parsed) : std::nullopt;
}

double asDouble(const QJsonValue &value)
{
    if (isAbsent(value))
        return 0;
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    const double parsed = asText(value).value_or(QString()).trimmed().toDouble(&ok);
    // "inf" and "nan" parse, but no amount of money is either.
    return ok && std::isfinite(parsed) ? parsed : 0;
}

QString asDateString(const QJsonValue &value)
{
    const QString text = asText(value).value_or(QString()).trimmed();
    // Only the first ten characters are checked, so "1234-56-78T00" gives "1234-56-78". Month and
    // day ranges are not checked.
    if (text.size() < 10)
        return {};
    for (qsizetype i = 0; i < 10; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool wantHyphen = i == 4 || i == 7;
        if (wantHyphen ? c != u'-' : (c < u'0' || c > u'9'))
            return {};
    }
    return text.left(10);
}

qint64 requiredId(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // A whole number written as 5.0 passes (see isInteger); 5.5, the text "5" or a missing key
    // throws.
    if (!isInteger(value))
        fail(key, "an integer"_L1, value);
    return value.toInteger();
}

std::optional<qint64> optionalInteger(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!isInteger(value))
        fail(key, "an integer or null"_L1, value);
    return value.toInteger();
}

QString text(const QJsonObject &object, QLatin1StringView key, const QString &fallback)
{
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> optionalText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    // A number here throws rather than being converted as asText would.
    if (!value.isString())
        fail(key, "a text or null"_L1, value);
    return value.toString();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isObject())
        fail(key, "an object or null"_L1, value);
    return value.toObject();
}

QList<QJsonObject> objectList(const QJsonValue &value, QLatin1StringView what)
{
    if (isAbsent(value))
        return {};
    if (!value.isArray())
        fail(what, "a list or null"_L1, value);
    const QJsonArray array = value.toArray();
    QList<QJsonObject> objects;
    objects.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            fail(what, "a list of objects"_L1, element);
        objects.append(element.toObject());
    }
    return objects;
}

QByteArray jsonText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar goes into a one-element array and the brackets are cut off: 5 gives "[5]", then
    // "5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QJsonValue orNull(const std::optional<QString> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

} // namespace JsonRead
