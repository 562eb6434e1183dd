#include "core/utils/wire_format.h"

#include "core/utils/phone_countries.h"

#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace WireFormat {
namespace {

QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool digitsAt(QStringView text, std::initializer_list<qsizetype> positions)
{
    for (const qsizetype i : positions) {
        if (!isAsciiDigit(text.at(i)))
            return false;
    }
    return true;
}

// Adds one to the last digit of a decimal text of digits, carrying leftwards.
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The shortest fixed text of |value| that reads back as the same double: the amount as it was
// typed or sent (2.675, not 2.67499999...).
std::string shortestFixed(double magnitude)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(std::begin(buffer),
                                            std::end(buffer),
                                            magnitude,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    return std::string(std::begin(buffer), end);
}

} // namespace

QString date(QDate date)
{
    if (!date.isValid())
        return {};
    return padded(date.year(), 4) + u'-' + padded(date.month(), 2) + u'-' + padded(date.day(), 2);
}

QString time(QTime time)
{
    if (!time.isValid())
        return {};
    return padded(time.hour(), 2) + u':' + padded(time.minute(), 2);
}

QDate parseDate(QStringView text)
{
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-'
        || !digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9})) {
        return {};
    }
    return QDate(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
}

QTime parseTime(QStringView text)
{
    if (text.size() != 5 && text.size() != 8)
        return {};
    if (text.at(2) != u':' || !digitsAt(text, {0, 1, 3, 4}))
        return {};
    if (text.size() == 8 && (text.at(5) != u':' || !digitsAt(text, {6, 7})))
        return {};
    return QTime(text.first(2).toInt(), text.sliced(3, 2).toInt());
}

QString amount(double value, AmountStyle style)
{
    if (!std::isfinite(value))
        return u"0"_s;
    // Rounding the written decimal text, not the binary value, rounds the amount as written.
    const std::string written = shortestFixed(std::fabs(value));
    const bool negative = std::signbit(value) && value != 0;

    const auto point = written.find('.');
    std::string whole = written.substr(0, point);
    if (point == std::string::npos) {
        const bool keepDecimals = negative && style == AmountStyle::NegativeKeepsDecimals;
        return QString::fromLatin1((negative ? "-" : "") + whole + (keepDecimals ? ".00" : ""));
    }
    std::string fraction = written.substr(point + 1);
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    const bool roundUp = fraction[2] >= '5';
    std::string cents = whole + fraction.substr(0, 2);
    if (roundUp)
        incrementDigits(cents);
    whole = cents.substr(0, cents.size() - 2);
    const std::string decimals = cents.substr(cents.size() - 2);
    // A small negative amount that rounds to nothing has no sign.
    const bool showSign = negative && cents.find_first_not_of('0') != std::string::npos;
    return QString::fromLatin1((showSign ? "-" : "") + whole + '.' + decimals);
}

QString shortest(double value)
{
    if (!std::isfinite(value))
        return u"0"_s;
    const bool negative = std::signbit(value) && value != 0;
    return QString::fromLatin1((negative ? "-" : "") + shortestFixed(std::fabs(value)));
}

std::optional<double> parseAmount(QStringView text)
{
    const QString ascii = PhoneCountries::toAsciiDigits(text).trimmed();
    if (ascii.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace WireFormat
