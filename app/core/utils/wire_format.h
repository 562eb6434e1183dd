#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// Texts that go to the server or into a field the server's values come back into: always ASCII
// digits, whatever the interface language.
namespace WireFormat {

// "yyyy-MM-dd"; the empty text for an invalid date.
QString date(QDate date);
// "HH:mm"; the empty text for an invalid time.
QString time(QTime time);

// Strictly "yyyy-MM-dd" (ASCII digits); an invalid date otherwise.
QDate parseDate(QStringView text);
// "HH:mm", or "HH:mm:ss" with the seconds dropped; an invalid time otherwise.
QTime parseTime(QStringView text);

enum class AmountStyle {
    // 1500 and -20 without decimals, 12.50 with two.
    WholeWithoutDecimals,
    // Like WholeWithoutDecimals, but a negative whole amount keeps two decimals (-500.00).
    NegativeKeepsDecimals,
};

// Money without thousands separators: no decimals when the amount is whole, else exactly two,
// rounded half away from zero as the amount is written in decimal (0.125 gives 0.13, 2.675 gives
// 2.68). Never in exponent notation.
QString amount(double value, AmountStyle style = AmountStyle::WholeWithoutDecimals);

// A figure as it is, in its shortest fixed notation: -250.5, 1500000, 0.1 (never "1.5e+06").
QString shortest(double value);

// A decimal amount as typed ("12.5", " 3 "): ASCII or Arabic-Indic digits and a point; nothing
// when it is not a finite number.
std::optional<double> parseAmount(QStringView text);

} // namespace WireFormat
