/*
 * Maps the two Arabic-script digit ranges and the Arabic decimal separator to ASCII, one UTF-16
 * unit at a time. asciiOf is the one rule that both asciiDigits and hasArabicScriptDigits use, so
 * the two always agree.
 */
#include "core/l10n/ascii_digits.h"

namespace {

constexpr char16_t arabicIndicZero = 0x0660;
constexpr char16_t easternArabicIndicZero = 0x06F0;
constexpr char16_t arabicDecimalSeparator = 0x066B;

// The ASCII form of one character, or 0 when it has none of its own.
char16_t asciiOf(char16_t code)
{
    // The offset from the range's zero is the digit: 0x0663 - 0x0660 = 3 gives '3'.
    if (code >= arabicIndicZero && code <= arabicIndicZero + 9)
        return u'0' + (code - arabicIndicZero);
    if (code >= easternArabicIndicZero && code <= easternArabicIndicZero + 9)
        return u'0' + (code - easternArabicIndicZero);
    if (code == arabicDecimalSeparator)
        return u'.';
    // 0 can mean "none" because U+0000 is never a mapped result.
    return 0;
}

} // namespace

QString asciiDigits(QStringView text)
{
    // Copy, then replace in place. The length never changes, since each mapping puts one unit in
    // place of one.
    QString ascii = text.toString();
    for (QChar &c : ascii) {
        if (const char16_t plain = asciiOf(c.unicode()))
            c = QChar(plain);
    }
    return ascii;
}

bool hasArabicScriptDigits(QStringView text)
{
    for (const QChar c : text) {
        if (asciiOf(c.unicode()) != 0)
            return true;
    }
    return false;
}
