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

// A number as it is, in its shortest fixed notation: -250.5, 1500000, 0.1 (never "1.5e+06").
// Amounts of money are Money values and have their own texts.
QString shortest(double value);

} // namespace WireFormat
