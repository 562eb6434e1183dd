/*
 * Reads the members of a JSON object, either a request body or a query turned into one by
 * fromQuery, and checks each member's kind, length, range or shape. Each reader returns the value,
 * or an empty or nullopt result, and records any problem through failField and fail. Those record
 * into m_errors (one array of messages per field), m_order (the fields in the order they first
 * failed) and m_first (the first message of all). Callers run every reader they need and then call
 * finish(), which throws only if something failed, so one reply lists every bad field at once.
 */
#include "input_check.h"

#include "api_types.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTime>
#include <QUrlQuery>

#include <cmath>

using namespace Qt::StringLiterals;
using MessageLanguage::Message;

InputCheck::InputCheck(const QJsonObject &input)
    : m_input(input)
{}

InputCheck InputCheck::fromQuery(const QUrlQuery &query)
{
    QJsonObject input;
    // FullyDecoded undoes percent-encoding; every value becomes a JSON string, and for a repeated
    // key the later insert overwrites, so the last one wins.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items)
        input.insert(key, value);
    InputCheck check(input);
    // Marks the input as query-built, so the id, integer and choice readers treat an empty value
    // such as "page=" as absent rather than bad.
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

// A field can fail more than once, and its messages pile up in one array. m_first keeps only the
// very first message, and m_order, which ok() also relies on, lists each field once.
void InputCheck::fail(const QString &key, const MessageLanguage::Text &text)
{
    if (!m_first)
        m_first = text;
    QJsonArray texts = m_errors.value(key).toArray();
    texts.append(text.toString());
    m_errors.insert(key, texts);
    if (!m_order.contains(key))
        m_order.append(key);
}

bool InputCheck::failed(const QString &key) const
{
    return m_errors.contains(key);
}

void InputCheck::failField(const QString &key, Message message, const QStringList &values)
{
    // The field's display name always comes first among the message values; for FieldTooLong with
    // 255 the values are [name, "255"].
    fail(key, MessageLanguage::text(message, QStringList{MessageLanguage::fieldName(key)} + values));
}

// Does nothing when no field failed, so calling it twice, as the invoice update does, is harmless.
void InputCheck::finish() const
{
    if (m_first)
        throw ApiError::invalid(m_errors, *m_first);
}

// The text is not trimmed, so a required value of only spaces passes. A missing optional value
// gives an empty string with no failure, and an over-long text is still returned after its failure
// is recorded.
QString InputCheck::rawText(const QString &key, int maxLength, bool required)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required)
            failField(key, Message::FieldRequired);
        return {};
    }
    if (!v.isString()) {
        failField(key, Message::FieldNotText);
        return {};
    }
    const QString text = v.toString();
    if (required && text.isEmpty())
        failField(key, Message::FieldRequired);
    else if (text.size() > maxLength)
        failField(key, Message::FieldTooLong, {QString::number(maxLength)});
    return text;
}

// A missing or null value turns into an empty string here and so fails as FieldRequired; "  ab  "
// gives "ab", while a number such as 5 fails as FieldNotText.
QString InputCheck::requiredText(const QString &key, int maxLength)
{
    const QJsonValue v = value(key);
    if (v.isString() || v.isUndefined() || v.isNull()) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) {
            failField(key, Message::FieldRequired);
            return {};
        }
        if (text.size() > maxLength) {
            failField(key, Message::FieldTooLong, {QString::number(maxLength)});
            return {};
        }
        return text;
    }
    failField(key, Message::FieldNotText);
    return {};
}

// Blank text is treated like a missing value: nullopt and no failure.
std::optional<QString> InputCheck::optionalText(const QString &key, int maxLength)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        failField(key, Message::FieldNotText);
        return std::nullopt;
    }
    const QString text = v.toString().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() > maxLength) {
        failField(key, Message::FieldTooLong, {QString::number(maxLength)});
        return std::nullopt;
    }
    return text;
}

namespace {

// Integers come as JSON numbers in bodies; digit texts are taken too (queries carry only texts).
std::optional<qint64> readInteger(const QJsonValue &v)
{
    // JSON numbers arrive as doubles; only finite whole values below 9e15 in magnitude pass, so
    // 3.0 gives 3 while 3.5 gives nothing.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (v.isString()) {
        // An optional minus and one to fifteen digits after trimming; "+5", "1e3" and "4.0" as
        // text are refused.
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
    // Only a query-built check treats an empty string as absent; in a body, "" goes on to fail as
    // FieldNotId.
    if (v.isUndefined() || v.isNull() || (m_fromQuery && v.toString().isEmpty()))
        return std::nullopt;
    const auto id = readInteger(v);
    // Zero and negative numbers fail just like non-numbers.
    if (!id || *id <= 0) {
        failField(key, Message::FieldNotId);
        return std::nullopt;
    }
    return id;
}

std::optional<qint64> InputCheck::requiredId(const QString &key)
{
    const QJsonValue v = value(key);
    // Only a missing or null value is reported as required; anything else gets optionalId's checks
    // and messages.
    if (v.isUndefined() || v.isNull()) {
        failField(key, Message::FieldRequired);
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
    // Both bounds are inclusive: with min 1 and max 12, "13" fails with the values "1" and "12",
    // while 12 passes.
    if (!number || *number < min || *number > max) {
        failField(key, Message::FieldNotWholeInRange, {QString::number(min), QString::number(max)});
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<int> InputCheck::requiredInt(const QString &key, int min, int max)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull()) {
        failField(key, Message::FieldRequired);
        return std::nullopt;
    }
    return optionalInt(key, min, max);
}

bool InputCheck::isDate(const QString &text)
{
    static const QRegularExpression shape(u"^[0-9]{4}-[0-9]{2}-[0-9]{2}$"_s);
    // The pattern forces zero-padded parts, so "2024-1-5" fails it, and QDate then rejects days
    // that do not exist, such as "2023-02-30".
    return shape.match(text).hasMatch() && QDate::fromString(text, u"yyyy-MM-dd"_s).isValid();
}

std::optional<QString> InputCheck::optionalDate(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    const QString text = v.toString().trimmed();
    // The isString test matters because a non-string value such as a number converts to an empty
    // text here, which must fail as FieldNotDate rather than pass.
    if (!v.isString() || !isDate(text)) {
        failField(key, Message::FieldNotDate);
        return std::nullopt;
    }
    return text;
}

QString InputCheck::requiredDate(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        failField(key, Message::FieldRequired);
        return {};
    }
    // On any failure the caller gets an empty string, with the failure already recorded.
    return optionalDate(key).value_or(QString());
}

QString InputCheck::requiredTime(const QString &key)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().trimmed().isEmpty())) {
        failField(key, Message::FieldRequired);
        return {};
    }
    // Seconds are optional and only their shape is checked; only the hours and minutes go through
    // QTime, so "24:00" fails.
    static const QRegularExpression shape(u"^([0-9]{2}):([0-9]{2})(:[0-9]{2})?$"_s);
    const QString text = v.toString().trimmed();
    const auto match = shape.match(text);
    if (!v.isString() || !match.hasMatch()
        || !QTime::fromString(text.left(5), u"HH:mm"_s).isValid()) {
        failField(key, Message::FieldNotTime);
        return {};
    }
    // Seconds are dropped: "09:30:15" gives "09:30".
    return text.left(5);
}

std::optional<QString> InputCheck::oneOf(const QString &key,
                                         const QStringList &allowed,
                                         bool required)
{
    const QJsonValue v = value(key);
    if (v.isUndefined() || v.isNull() || (m_fromQuery && v.toString().isEmpty())) {
        if (required)
            failField(key, Message::FieldRequired);
        return std::nullopt;
    }
    const QString text = v.toString();
    // The match is exact, so it is case-sensitive and untrimmed; " A" or "a" fails when only "A"
    // is allowed.
    if (!v.isString() || !allowed.contains(text)) {
        failField(key, Message::FieldNotOneOf, {MessageLanguage::list(allowed)});
        return std::nullopt;
    }
    return text;
}

std::optional<QString> InputCheck::email(const QString &key, bool required)
{
    // Both paths cap the length at 190. A required value that failed in requiredText comes back
    // empty and ends at the next check with its failure already recorded.
    const auto text = required ? std::optional<QString>(requiredText(key, 190))
                               : optionalText(key, 190);
    if (!text || text->isEmpty())
        return std::nullopt;
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    if (!shape.match(*text).hasMatch()) {
        failField(key, Message::FieldNotEmail);
        return std::nullopt;
    }
    // Lowercased, so differently cased spellings of an address give the same text.
    return text->toLower();
}

bool InputCheck::isE164(const QString &text)
{
    // A plus, a first digit that is not zero, then 6 to 14 more digits, so 7 to 15 digits in all.
    static const QRegularExpression shape(u"^\\+[1-9][0-9]{6,14}$"_s);
    return shape.match(text).hasMatch();
}

std::optional<QString> InputCheck::phone(const QString &key, bool required)
{
    const auto text = required ? std::optional<QString>(requiredText(key, 20))
                               : optionalText(key, 20);
    if (!text || text->isEmpty())
        return std::nullopt;
    // Spaces or dashes inside the number are not removed, so "+1 555 0100" fails the shape.
    if (!isE164(*text)) {
        failField(key, Message::FieldNotPhone);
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
        failField(key, Message::FieldNotList);
        return {};
    }
    const QJsonArray items = v.toArray();
    if (items.size() > maxItems) {
        failField(key, Message::ListTooLong, {QString::number(maxItems)});
        return {};
    }
    QStringList texts;
    // The first bad entry fails the whole field and returns an empty list, so the caller never
    // gets a partial list.
    for (const QJsonValue &item : items) {
        if (!item.isString()) {
            failField(key, Message::ListEntryNotText);
            return {};
        }
        const QString text = item.toString().trimmed();
        // Length is checked after trimming and before blanks are dropped.
        if (text.size() > maxLength) {
            failField(key, Message::ListEntryTooLong, {QString::number(maxLength)});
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
    // A value that is not an array is reported with the same IdListTooLong message as an over-long
    // list.
    if (!v.isArray() || v.toArray().size() > maxItems) {
        failField(key, Message::IdListTooLong, {QString::number(maxItems)});
        return {};
    }
    QList<qint64> ids;
    for (const QJsonValue &item : v.toArray()) {
        const auto id = readInteger(item);
        if (!id || *id <= 0) {
            failField(key, Message::ListEntryNotId);
            return {};
        }
        // Duplicates are dropped and first-seen order is kept: [3, 1, 3] gives [3, 1].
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
        failField(key, Message::ObjectListTooLong, {QString::number(maxItems)});
        return {};
    }
    const QJsonArray items = v.toArray();
    for (const QJsonValue &item : items) {
        if (!item.isObject()) {
            failField(key, Message::ListEntryNotObject);
            return {};
        }
    }
    // Only the entries' kind is checked; their members are returned unread for the caller to
    // check.
    return items;
}
