#pragma once

#include <QString>
#include <QStringView>

// Digits written in Arabic script as ASCII: the Arabic-Indic (U+0660..U+0669) and Eastern
// Arabic-Indic (U+06F0..U+06F9) digits become 0-9 and the Arabic decimal separator (U+066B) a
// point; everything else stays as it is. Every number a user types is read through it (an
// Arabic keyboard types those digits); the wire stays ASCII. The Arabic interface shows ASCII
// digits too, as its amounts, counts and telephone numbers have them, so a date or a time the
// Arabic locale writes goes through it before it is shown: one shape of digits on every screen.
QString asciiDigits(QStringView text);

// Whether asciiDigits would change the text.
bool hasArabicScriptDigits(QStringView text);
