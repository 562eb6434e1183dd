#include "unicode_check.h"

#include <QStringDecoder>

namespace {

bool isHigh(uint unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLow(uint unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code unit of the escape "\uXXXX" starting at `at` (the backslash), or -1.
int escapedUnit(const QByteArray &json, qsizetype at)
{
    // Six bytes are needed from the backslash; a shorter tail, or a letter other than u, is
    // treated as a one-character escape.
    if (at + 5 >= json.size() || json.at(at + 1) != 'u')
        return -1;
    bool ok = false;
    const int unit = json.mid(at + 2, 4).toInt(&ok, 16);
    return ok ? unit : -1;
}

} // namespace

bool isValidUnicodeJson(const QByteArray &json)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    [[maybe_unused]] const QString decoded = utf8(json);
    if (utf8.hasError())
        return false;

    bool inString = false;
    int pendingHigh = -1; // a high surrogate escape waiting for its low half
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (!inString) {
            inString = c == '"';
            continue;
        }
        if (c == '\\') {
            const int unit = escapedUnit(json, i);
            if (unit < 0) {
                if (pendingHigh >= 0)
                    return false;
                ++i; // a one-character escape such as \" or \\ .
                continue;
            }
            if (pendingHigh >= 0 && !isLow(uint(unit)))
                return false;
            if (pendingHigh < 0 && isLow(uint(unit)))
                return false;
            pendingHigh = pendingHigh < 0 && isHigh(uint(unit)) ? unit : -1;
            i += 5;
            continue;
        }
        if (pendingHigh >= 0)
            return false;
        if (c == '"')
            inString = false;
    }
    return pendingHigh < 0;
}
