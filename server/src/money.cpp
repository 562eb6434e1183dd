/*
 * Converts money between JSON numbers, exact integer units of ten-thousandths, SQL sums and
 * display text, and reads and checks the amount and currency fields of request bodies. parse turns
 * a JSON double into units by way of its shortest decimal text. field and currencyField record any
 * refusal on an InputCheck under the field's key. sumOf adds a column in two 64-bit halves that
 * are rejoined in a 128-bit Sum, and checkTotal compares such a Sum plus a new amount against
 * maxTotal before a write. text and toJson go back the other way, and perCurrency spreads
 * per-currency sums into one JSON object.
 */
#include "money.h"

#include "database.h"
#include "input_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlQuery>

#include <cmath>

using namespace Qt::StringLiterals;
using MessageLanguage::Message;

namespace Money {

namespace {

// Builds a refusal with no units and the message worded around the field's label, so callers test
// problem rather than units.
Parsed refused(Message message, const QString &label)
{
    return {std::nullopt, MessageLanguage::text(message, {label})};
}

} // namespace

Parsed parse(const QJsonValue &value, const QString &label, Sign sign)
{
    // Strings, booleans, NaN and infinities are refused before any arithmetic is done.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return refused(Message::AmountNotNumber, label);
    const double number = value.toDouble();
    if (number < 0)
        return refused(Message::AmountNegative, label);
    if (sign == Sign::Positive && number == 0)
        return refused(Message::AmountNotPositive, label);
    // The bound is checked on the double first, so the units computed below, at most 10^16, always
    // fit in qint64.
    if (number > static_cast<double>(maxWhole))
        return refused(Message::AmountTooLarge, label);

    if (number == 0) // also -0, whose text has a sign
        return {0, std::nullopt};
    // The shortest text that reads back as the same double is the decimal the sender wrote.
    const QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
    // Only digits with an optional fraction pass; the 'f' format never writes an exponent, and
    // negatives were refused above.
    static const QRegularExpression shape(u"^([0-9]+)(?:\\.([0-9]+))?$"_s);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return refused(Message::AmountNotNumber, label);
    const QString decimals = match.captured(2);
    // For example, 1.23456 has five decimals and is refused rather than rounded.
    if (decimals.size() > 4)
        return refused(Message::AmountDecimals, label);
    // Worked example: 3.3 gives the text "3.3", whole part 3 and decimals "3", padded to "3000",
    // so 3 * 10000 + 3000 = 33000 units.
    const qint64 units = match.captured(1).toLongLong() * unitsPerWhole
                         + decimals.leftJustified(4, u'0').toLongLong();
    // Applies the positive rule again to the units that will actually be stored.
    if (sign == Sign::Positive && units == 0)
        return refused(Message::AmountNotPositive, label);
    return {units, std::nullopt};
}

// An absent or null key is reported as required. Any other value goes through parse, and on a
// refusal the returned units are empty.
std::optional<qint64> field(InputCheck &in, const QJsonObject &body, const QString &key, Sign sign)
{
    const QJsonValue value = body.value(key);
    const QString label = MessageLanguage::fieldName(key);
    if (value.isUndefined() || value.isNull()) {
        in.fail(key, MessageLanguage::text(Message::FieldRequired, {label}));
        return std::nullopt;
    }
    const Parsed parsed = parse(value, label, sign);
    if (parsed.problem)
        in.fail(key, *parsed.problem);
    return parsed.units;
}

QJsonValue toJson(qint64 units)
{
    // Divides in double, so 33000 units becomes 3.3.
    return static_cast<double>(units) / static_cast<double>(unitsPerWhole);
}

QJsonValue toJson(Sum sum)
{
    return static_cast<double>(sum.units()) / static_cast<double>(unitsPerWhole);
}

// The SQL is put together from the caller's column, table and condition, and only `values` are
// bound.
Sum sumOf(const Database &db,
          const QString &column,
          const QString &table,
          const QString &where,
          const QVariantList &values)
{
    // Every amount is at most maxWhole whole units (10^16), so its quotient by 10^12 is at most
    // 10^4 and its remainder below 10^12: neither part's sum can reach 2^63 in any real table.
    QSqlQuery q = db.exec(u"SELECT COALESCE(SUM(%1 / 1000000000000), 0), "
                          "COALESCE(SUM(%1 % 1000000000000), 0) FROM %2 WHERE %3"_s.arg(column,
                                                                                        table,
                                                                                        where),
                          values);
    // If no row comes back, the sum is zero.
    if (!q.next())
        return {};
    // Rejoins the two parts in 128 bits. Three rows of 10^16 units give a quotient sum of 3 * 10^4
    // and a remainder sum of 0, hence 3 * 10^16.
    return Sum(Sum::Wide(q.value(0).toLongLong()) * 1'000'000'000'000
               + Sum::Wide(q.value(1).toLongLong()));
}

void checkTotal(
    InputCheck &in, const QString &key, const QString &currency, Sum current, qint64 amount)
{
    // Reaching maxTotal exactly is allowed; only going beyond it records the failure.
    if (current + Sum(amount) <= Sum(maxTotal))
        return;
    in.fail(key,
            MessageLanguage::text(Message::TotalTooLarge,
                                  {MessageLanguage::fieldName(key), currency, text(maxTotal)}));
}

QString text(qint64 units)
{
    return text(Sum(units));
}

QString text(Sum sum)
{
    const Sum::Wide units = sum.units();
    const QString sign = units < 0 ? u"-"_s : QString();
    Sum::Wide magnitude = units < 0 ? -units : units;
    // Takes the last four digits and pads them. 33000 gives "3000", chopped to "3"; 5 units gives
    // "0005", chopped to "0005", which reads "0.0005".
    QString fraction = QString::number(qint64(magnitude % unitsPerWhole)).rightJustified(4, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    magnitude /= unitsPerWhole;
    QString whole;
    // QString::number has no 128-bit overload, so the whole part is written one digit at a time;
    // the do-while writes "0" for a zero magnitude.
    do {
        whole.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return sign + whole + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

QStringList clinicCurrencies(const Database &db, qint64 clinicId)
{
    const QByteArray stored
        = db.scalar(u"SELECT currencies FROM clinics WHERE id = ?"_s, {clinicId}).toByteArray();
    QStringList codes;
    // A missing clinic, unreadable JSON or a non-array all give an empty list, and the defaults
    // below apply.
    const QJsonArray list = QJsonDocument::fromJson(stored).array();
    for (const QJsonValue &code : list) {
        // Entries that are not strings, or that are empty, are skipped.
        if (code.isString() && !code.toString().isEmpty())
            codes.append(code.toString());
    }
    if (codes.isEmpty())
        codes = {u"USD"_s, u"SYP"_s};
    return codes;
}

QString currencyField(InputCheck &in,
                      const QJsonObject &body,
                      const QString &key,
                      const QStringList &currencies)
{
    const QJsonValue value = body.value(key);
    // A blank string counts as missing, so it is reported as required rather than as an unknown
    // currency.
    if (value.isUndefined() || value.isNull()
        || (value.isString() && value.toString().trimmed().isEmpty())) {
        in.fail(key,
                MessageLanguage::text(Message::FieldRequired, {MessageLanguage::fieldName(key)}));
        return {};
    }
    const QString code = value.toString().trimmed();
    // A value that is not a string, or a trimmed code not in the list, is refused. The match is
    // case-sensitive.
    if (!value.isString() || !currencies.contains(code)) {
        in.fail(key,
                MessageLanguage::text(Message::NotClinicCurrency,
                                      {MessageLanguage::fieldName(key),
                                       MessageLanguage::list(currencies)}));
        return {};
    }
    return code;
}

QJsonObject perCurrency(const QStringList &codes, const QHash<QString, Sum> &sums)
{
    QJsonObject object;
    // Codes absent from `sums` get a default Sum of zero. Sums under codes not in `codes` are left
    // out.
    for (const QString &code : codes)
        object.insert(code, toJson(sums.value(code)));
    return object;
}

} // namespace Money
