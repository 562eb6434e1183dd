#pragma once

#include "core/models/appointment.h"
#include "core/network/http_client.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// Which of the loaded appointments the page lists.
enum class RangeFilter { day, week, month };

// The filter dialog's working copy: the page's filters change only when it is applied.
struct AppointmentFilterDraft
{
    std::optional<qint64> typeId;
    std::optional<QDate> date;
    QString order = QStringLiteral("asc");
    // Set by the dialog's clear action: every filter goes back to none.
    bool clear = false;
};

// The appointments of one date, in list order, under a heading for `day`.
struct AppointmentGroup
{
    QString dateText;
    QDate day;
    QList<Appointment> appointments;
};

// Where the cells of a month grid fall: `leading` blank cells, then the days 1 to `daysInMonth`,
// padded with blanks to whole weeks of seven.
struct MonthGridLayout
{
    int leading = 0;
    int daysInMonth = 0;
    int rows = 0;

    static MonthGridLayout of(QDate month, Qt::DayOfWeek firstDayOfWeek);
    // The day number of cell `index` (counted from 0), or nothing for a blank cell.
    std::optional<int> dayAt(int index) const;
    // The date whose short weekday name heads column `column`.
    static QDate weekdayOfColumn(int column, Qt::DayOfWeek firstDayOfWeek);
};

// Everything the appointments page knows, without a widget: the shown month and selected day, the
// range and filters, and the loaded window of appointments, with the rules that list, group and
// count them. The page keeps one of these and rebuilds from it after every change.
struct AppointmentsState
{
    QDate shownMonth;  // always a 1st
    QDate selectedDay; // the day range, the base of the week range, the date of a new booking
    RangeFilter range = RangeFilter::day;
    bool gridVisible = true;
    std::optional<qint64> filterTypeId;
    std::optional<QDate> filterDate;
    QString order = QStringLiteral("asc");
    QList<Appointment> appointments; // the last loaded window, in the server's order
    // The locale's first day of the week (Saturday in Arabic, Sunday in English).
    Qt::DayOfWeek firstDayOfWeek = Qt::Saturday;

    // The state a visit starts with: the month of `today`, today selected.
    static AppointmentsState startingOn(QDate today, Qt::DayOfWeek firstDayOfWeek);

    QDate monthStart() const;
    QDate monthEnd() const;
    // The query of the load: the shown month widened by 7 days at both ends, the type filter when
    // one is set, and the order.
    ApiQuery query() const;

    QList<Appointment> filtered() const;
    QList<AppointmentGroup> grouped() const;
    int countOn(QDate day) const;
    // countOn() for every day that has an active appointment, in one pass.
    QHash<QDate, int> activeCounts() const;
    bool filtersActive() const;

    static QDate weekStart(QDate date, Qt::DayOfWeek firstDayOfWeek);
    // The appointment's date (or `fallbackDay` when it does not parse) at the hour and minute of
    // its time text; parts that are not numbers count as 0.
    static QDateTime startsAt(const Appointment &appointment, QDate fallbackDay);
    static bool sameDay(QDate a, QDate b);
    static bool isActive(const Appointment &appointment);

    // A tap on a day of the grid: that day, listed alone.
    void selectDay(QDate day);
    // The month before (-1) or after (+1), keeping the day number as far as the month has it.
    void shiftMonth(int delta);
    // Moves the selection by `days`, taking the grid along when the day leaves the month; true
    // when the shown month changed (and the page must load again).
    bool moveSelection(int days);
    // The day of a booking just saved, listed alone in its month; a date filter of another day,
    // which would hide it, goes. True when the shown month changed.
    bool showBookedDay(QDate day);

    AppointmentFilterDraft draft() const;
    // The outcome of an applied dialog: with `clear` every filter goes; otherwise the draft's
    // filters are taken, and a draft date becomes the selected day and shown month, listed alone.
    void applyFilters(const AppointmentFilterDraft &draft);
};

// What the appointment form hands the appointments page with the navigation after a save: the
// day of the booking, shown once (a page that comes back into view later keeps its own day).
struct BookedDay
{
    QDate day;
    quint64 serial = 0;

    static BookedDay of(QDate day);
};

namespace AppointmentsReply {
// A list of appointment objects, or an object holding it under "appointments" (missing or null:
// no appointments). Any other shape throws ModelFormatError.
QList<Appointment> read(const QJsonValue &reply);
} // namespace AppointmentsReply

Q_DECLARE_METATYPE(BookedDay)
