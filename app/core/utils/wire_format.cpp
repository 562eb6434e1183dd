/*
 * Writes and reads the fixed ASCII texts exchanged with the server. The parsers check the layout
 * character by character before converting, so a text with other digits, other separators or the
 * wrong length gives an invalid value instead of a partly read one. shortest relies on
 * std::to_chars, which gives the shortest text that reads back as the same double.
 */
#include "core/utils/wire_format.h"

#include <charconv>
#include <cmath>
#include <string>

using namespace Qt::StringLiterals;

namespace WireFormat {
namespace {

QString padded(int value, int width)
{
    // Month 3 becomes "03".
    return QString::number(value).rightJustified(width, u'0');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The caller must make sure every position exists; the parsers check the length first.
bool digitsAt(QStringView text, std::initializer_list<qsizetype> positions)
{
    for (const qsizetype i : positions) {
        if (!isAsciiDigit(text.at(i)))
            return false;
    }
    return true;
}

// The shortest fixed text of |value| that reads back as the same double: the amount as it was
// typed or sent (2.675, not 2.67499999...).
std::string shortestFixed(double magnitude)
{
    // Large enough for any finite double in fixed form, about 309 integer digits at most or some
    // 325 decimal places.
    char buffer[400];
    const auto [end, error] = std::to_chars(std::begin(buffer),
                                            std::end(buffer),
                                            magnitude,
                                            std::chars_format::fixed);
    // Falls back to "0" if the text still does not fit.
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
    // The layout is checked before any number is read; out-of-range fields such as month 13 are
    // left to QDate, which then is invalid.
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
    // The seconds must be digits even though they are dropped: "09:05:30" gives 09:05.
    if (text.size() == 8 && (text.at(5) != u':' || !digitsAt(text, {6, 7})))
        return {};
    return QTime(text.first(2).toInt(), text.sliced(3, 2).toInt());
}

QString shortest(double value)
{
    // NaN and both infinities give "0".
    if (!std::isfinite(value))
        return u"0"_s;
    // Negative zero is written as "0": its sign bit is set, but it compares equal to 0.
    const bool negative = std::signbit(value) && value != 0;
    // The sign is added separately because the digits come from the magnitude; the text is ASCII,
    // so Latin-1 reads it.
    return QString::fromLatin1((negative ? "-" : "") + shortestFixed(std::fabs(value)));
}

} // namespace WireFormat
