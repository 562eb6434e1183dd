#include "core/models/money.h"

#include "core/l10n/ascii_digits.h"
#include "core/models/json_read.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 largestUnits = Money::largestWhole * Money::unitsPerOne;

// Whole ten-thousandths of a decimal text of digits: `whole` before the point, `fraction` after
// it. The fifth decimal rounds the magnitude half away from zero when `round` is set; otherwise
// any decimal beyond the fourth that is not 0 makes it unreadable.
std::optional<qint64> unitsOf(std::string_view whole, std::string_view fraction, bool round)
{
    while (!whole.empty() && whole.front() == '0')
        whole.remove_prefix(1);
    // Fifteen digits always fit 64 bits; a whole part above the largest amount is refused before
    // its decimals are added, which would overflow for the larger fifteen-digit ones.
    if (whole.size() > 15)
        return std::nullopt;
    qint64 units = 0;
    for (const char digit : whole)
        units = units * 10 + (digit - '0');
    if (units > Money::largestWhole)
        return std::nullopt;
    for (size_t i = 0; i < 4; ++i)
        units = units * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    if (fraction.size() > 4) {
        if (round) {
            if (fraction[4] >= '5')
                ++units;
        } else if (fraction.substr(4).find_first_not_of('0') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    if (units > largestUnits)
        return std::nullopt;
    return units;
}

// The amount as the double is written in its shortest exact form (2.675, not 2.67499999...).
Money fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > double(Money::largestWhole))
        return {};
    char buffer[64];
    const auto [end, error] = std::to_chars(std::begin(buffer),
                                            std::end(buffer),
                                            std::fabs(value),
                                            std::chars_format::fixed);
    if (error != std::errc())
        return {};
    const std::string_view written(buffer, size_t(end - buffer));
    const size_t point = written.find('.');
    const std::string_view whole = written.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view()
                                                                      : written.substr(point + 1);
    const qint64 units = unitsOf(whole, fraction, true).value_or(0);
    return Money::fromUnits(std::signbit(value) ? -units : units);
}

// The magnitude of the amount, also for the smallest 64-bit value.
quint64 magnitude(qint64 units)
{
    return units < 0 ? quint64(0) - quint64(units) : quint64(units);
}

} // namespace

Money Money::fromJson(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isDouble())
        return fromDouble(value.toDouble());
    bool ok = false;
    const double parsed = JsonRead::asText(value).value_or(QString()).trimmed().toDouble(&ok);
    return ok ? fromDouble(parsed) : Money();
}

QJsonValue Money::toJson() const
{
    // Read from the decimal text, so that the number is the one that text names: the one the
    // amount was typed or sent as.
    return QJsonValue(text(Style::Unformatted).toDouble());
}

std::optional<Money> Money::parse(QStringView text)
{
    static const QRegularExpression decimal(u"^([+-]?)([0-9]*)(?:[.]([0-9]*))?$"_s);
    const QString trimmed = asciiDigits(text.trimmed());
    const QRegularExpressionMatch match = decimal.match(trimmed);
    if (!match.hasMatch() || match.capturedLength(2) + match.capturedLength(3) == 0)
        return std::nullopt;
    // No digit before the point needs one after it: "5." reads as 5, "." as nothing.
    const std::string whole = match.captured(2).toStdString();
    const std::string fraction = match.captured(3).toStdString();
    const std::optional<qint64> units = unitsOf(whole, fraction, false);
    if (!units)
        return std::nullopt;
    return fromUnits(match.captured(1) == u"-" ? -*units : *units);
}

QString Money::text(Style style) const
{
    const bool negative = m_units < 0;
    const quint64 size = magnitude(m_units);
    const quint64 perOne = quint64(unitsPerOne);
    if (style == Style::Unformatted) {
        QString written = QString::number(size / perOne);
        if (const quint64 rest = size % perOne) {
            QString decimals = QString::number(rest).rightJustified(4, u'0');
            while (decimals.endsWith(u'0'))
                decimals.chop(1);
            written += u'.' + decimals;
        }
        return negative ? u'-' + written : written;
    }
    if (size % perOne == 0) {
        const bool keepDecimals = negative && style == Style::NegativeKeepsDecimals;
        return (negative ? u"-"_s : QString()) + QString::number(size / perOne)
               + (keepDecimals ? u".00"_s : QString());
    }
    const quint64 cents = size / 100 + (size % 100 >= 50 ? 1 : 0);
    // Less than half a cent is still owed or overpaid: written as 0.00 it would read as nothing
    // next to an "Outstanding" badge, so it is written as it is (0.004).
    if (cents == 0)
        return text(Style::Unformatted);
    return (negative ? u"-"_s : QString()) + QString::number(cents / 100) + u'.'
           + QString::number(cents % 100).rightJustified(2, u'0');
}

QString Money::fieldText() const
{
    return m_units % 100 == 0 ? text(Style::Plain) : text(Style::Unformatted);
}

Money operator+(Money a, Money b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a.m_units, b.m_units, &sum))
        sum = b.m_units > 0 ? std::numeric_limits<qint64>::max()
                            : std::numeric_limits<qint64>::min();
    return Money(sum);
}

Money operator-(Money a, Money b)
{
    qint64 difference = 0;
    if (__builtin_sub_overflow(a.m_units, b.m_units, &difference))
        difference = b.m_units < 0 ? std::numeric_limits<qint64>::max()
                                   : std::numeric_limits<qint64>::min();
    return Money(difference);
}
