#include "input_check.h"

#include "api_types.h"

#include <QtCore/QDate>
#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QTime>
#include <QtCore/QUrlQuery>

#include <cmath>

using namespace Qt::StringLiterals;

InputCheck::InputCheck(const QJsonObject &input)
    : m_input(input)
{}

InputCheck InputCheck::fromQuery(const QUrlQuery &query)
{
    QJsonObject input;
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items)
        input.insert(key, value);
    InputCheck check(input);
    check.m_fromQuery = true;
    return check;
}

bool InputCheck::has(const QString &key) const
{
    return m_input.contains(key);
}

QJsonValue InputCheck::value(const QString &key) const
{
    return m_input.value(key);
}

QString InputCheck::label(const QString &key)
{
    QString text = key;
    text.replace(u'_', u' ');
    return text;
}

void InputCheck::fail(const QString &key, const QString &text)
{
    QJsonArray texts = m_errors.value(key).toArray();
    texts.append(text);
    m_errors.insert(key, texts);
    if (!m_order.contains(key))
        m_order.append(key);
}

bool InputCheck::failed(const QString &key) const
{
    return m_errors.contains(key);
}

void InputCheck::finish() const
{
    if (m_order.isEmpty())
        return;
    ApiError error = ApiError::invalid(m_errors);
    error.message = m_errors.value(m_order.first()).toArray().first().toString();
    throw error;
}

QString InputCheck::rawText(const QString &key, int maxLength, bool required)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            fail(key, u"The %1 field is required."_s.arg(label(key)));
        return {};
    }
    if (!v.isString()) {
        fail(key, u"The %1 must be a text."_s.arg(label(key)));
        return {};
    }
    const QString text = v.toString();
    if (required && text.isEmpty())
        fail(key, u"The %1 field is required."_s.arg(label(key)));
    else if (text.size() > maxLength)
        fail(key, u"The %1 may not be longer than %2 characters."_s.arg(label(key)).arg(maxLength));
    return text;
}

QString InputCheck::requiredText(const QString &key, int maxLength)
{
    const QJsonValue v = value(key);
    if (v.isString() || v.isUndefined() || v.isNull()) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) {
            fail(key, u"The %1 field is required."_s.arg(label(key)));
            return {};
        }
        if (text.size() > maxLength) {
            fail(key,
                 u"The %1 may not be longer than %2 characters."_s.arg(label(key)).arg(maxLength));
            return {};
        }
        return text;
    }
    fail(key, u"The %1 must be a text."_s.arg(label(key)));
    return {};
}

std::optional<QString> InputCheck::optionalText(const QString &key, int maxLength)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        fail(key, u"The %1 must be a text."_s.arg(label(key)));
        return std::nullopt;
    }
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > maxLength) {
        fail(key, u"The %1 may not be longer than %2 characters."_s.arg(label(key)).arg(maxLength));
        return std::nullopt;
    }
    return text;
}

namespace {

// Integers come as JSON numbers in bodies; digit texts are taken too (queries carry only texts).
std::optional<qint64> readInteger(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.isString()) {
        static const QRegularExpression digits(u"^-?[0-9]{1,15}$"_s);
        const QString text = v.toString().trimmed();
        if (digits.match(text).hasMatch())
            return text.toLongLong();
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> InputCheck::optionalId(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (m_fromQuery && v.toString().isEmpty()))
        return std::nullopt;
    const auto id = readInteger(v);
    if (!id || *id <= 0) {
        fail(key, u"The %1 must be an identifier."_s.arg(label(key)));
        return std::nullopt;
    }
    return id;
}

std::optional<qint64> InputCheck::requiredId(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull()) {
        fail(key, u"The %1 field is required."_s.arg(label(key)));
        return std::nullopt;
    }
    return optionalId(key);
}

std::optional<int> InputCheck::optionalInt(const QString &key, int min, int max)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (m_fromQuery && v.toString().isEmpty()))
        return std::nullopt;
    const auto number = readInteger(v);
    if (!number || *number < min || *number > max) {
        fail(key,
             u"The %1 must be a whole number from %2 to %3."_s.arg(label(key)).arg(min).arg(max));
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<int> InputCheck::requiredInt(const QString &key, int min, int max)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull()) {
        fail(key, u"The %1 field is required."_s.arg(label(key)));
        return std::nullopt;
    }
    return optionalInt(key, min, max);
}

bool InputCheck::isDate(const QString &text)
{
    static const QRegularExpression shape(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    return shape.match(text).hasMatch() && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid();
}

std::optional<QString> InputCheck::optionalDate(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    const QString text = v.toString().trimmed();
    if (!v.isString() || !isDate(text)) {
        fail(key, u"The %1 must be a date written yyyy-MM-dd."_s.arg(label(key)));
        return std::nullopt;
    }
    return text;
}

QString InputCheck::requiredDate(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        fail(key, u"The %1 field is required."_s.arg(label(key)));
        return {};
    }
    return optionalDate(key).value_or(QString());
}

QString InputCheck::requiredTime(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        fail(key, u"The %1 field is required."_s.arg(label(key)));
        return {};
    }
    static const QRegularExpression shape(u"^([0-9]{2}):([0-9]{2})(:[0-9]{2})?$"_s);
    const QString text = v.toString().trimmed();
    const auto match = shape.match(text);
    if (!v.isString() || !match.hasMatch()
        || !QTime::fromString(text.left(5), u"HH:mm"_s).isValid()) {
        fail(key, u"The %1 must be a time written HH:mm."_s.arg(label(key)));
        return {};
    }
    return text.left(5);
}

std::optional<QString> InputCheck::oneOf(const QString &key,
                                         const QStringList &allowed,
                                         bool required)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (m_fromQuery && v.toString().isEmpty())) {
        if (required)
            fail(key, u"The %1 field is required."_s.arg(label(key)));
        return std::nullopt;
    }
    const QString text = v.toString();
    if (!v.isString() || !allowed.contains(text)) {
        fail(key, u"The %1 must be one of: %2."_s.arg(label(key), allowed.join(u", "_s)));
        return std::nullopt;
    }
    return text;
}

std::optional<QString> InputCheck::email(const QString &key, bool required)
{
    const auto text = required ? std::optional<QString>(requiredText(key, 190))
                               : optionalText(key, 190);
    if (!text || text->isEmpty())
        return std::nullopt;
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    if (!shape.match(*text).hasMatch()) {
        fail(key, u"The %1 must be a valid e-mail address."_s.arg(label(key)));
        return std::nullopt;
    }
    return text->toLower();
}

bool InputCheck::isE164(const QString &text)
{
    static const QRegularExpression shape(u"^\\+[1-9][0-9]{6,14}$"_s);
    return shape.match(text).hasMatch();
}

std::optional<QString> InputCheck::phone(const QString &key, bool required)
{
    const auto text = required ? std::optional<QString>(requiredText(key, 20))
                               : optionalText(key, 20);
    if (!text || text->isEmpty())
        return std::nullopt;
    if (!isE164(*text)) {
        fail(key,
             u"The %1 must be an international number such as +963912345678."_s.arg(label(key)));
        return std::nullopt;
    }
    return text;
}

QStringList InputCheck::textList(const QString &key, int maxItems, int maxLength)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray()) {
        fail(key, u"The %1 must be a list."_s.arg(label(key)));
        return {};
    }
    const QJsonArray items = v.toArray();
    if (items.size() > maxItems) {
        fail(key, u"The %1 may not hold more than %2 entries."_s.arg(label(key)).arg(maxItems));
        return {};
    }
    QStringList texts;
    for (const QJsonValue &item : items) {
        if (!item.isString()) {
            fail(key, u"Every entry of the %1 must be a text."_s.arg(label(key)));
            return {};
        }
        const QString text = item.toString().trimmed();
        if (text.size() > maxLength) {
            fail(key,
                 u"An entry of the %1 may not be longer than %2 characters."_s.arg(label(key))
                     .arg(maxLength));
            return {};
        }
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QList<qint64> InputCheck::idList(const QString &key, int maxItems)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray() || v.toArray().size() > maxItems) {
        fail(key,
             u"The %1 must be a list of at most %2 identifiers."_s.arg(label(key)).arg(maxItems));
        return {};
    }
    QList<qint64> ids;
    for (const QJsonValue &item : v.toArray()) {
        const auto id = readInteger(item);
        if (!id || *id <= 0) {
            fail(key, u"Every entry of the %1 must be an identifier."_s.arg(label(key)));
            return {};
        }
        if (!ids.contains(*id))
            ids.append(*id);
    }
    return ids;
}

QJsonArray InputCheck::objectList(const QString &key, int maxItems)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isArray() || v.toArray().size() > maxItems) {
        fail(key, u"The %1 must be a list of at most %2 entries."_s.arg(label(key)).arg(maxItems));
        return {};
    }
    const QJsonArray items = v.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject()) {
            fail(key, u"Every entry of the %1 must be an object."_s.arg(label(key)));
            return {};
        }
    }
    return items;
}
