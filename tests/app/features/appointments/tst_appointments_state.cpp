// The appointments page's rules without a window: the load window, the listed, sorted and
// grouped appointments, the grid's counts and cells, the month step and the filter dialog's draft.

#include "core/models/model_format_error.h"
#include "features/appointments/appointments_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds an appointment with only id, date, time and status set; the defaults make a scheduled
// 10:00 booking, and the date is plain text so tests can pass empty or unreadable dates.
Appointment booking(qint64 id,
                    const QString &date,
                    const QString &time = u"10:00"_s,
                    const QString &status = u"scheduled"_s)
{
    Appointment a;
    a.id = id;
    a.date = date;
    a.time = time;
    a.status = status;
    return a;
}

// Saturday is the default first weekday, so every test that passes none works with a
// Saturday-to-Friday week.
AppointmentsState stateOn(const QDate &day, Qt::DayOfWeek firstDay = Qt::Saturday)
{
    return AppointmentsState::startingOn(day, firstDay);
}

// Keeps the ids in list order, so one QCOMPARE checks both which appointments are listed and how
// they are sorted.
QList<qint64> idsOf(const QList<Appointment> &appointments)
{
    QList<qint64> ids;
    for (const Appointment &a : appointments)
        ids.append(a.id);
    return ids;
}

// Bookings around March 2025, one per listed day at 10:00.
QList<Appointment> marchBookings()
{
    // Ids 1 to 7 fall in March and 8 in early April, so a month range and a week that crosses into
    // April give different lists; 9 has an empty date and is expected in no range.
    return {booking(1, u"2025-03-07"_s),
            booking(2, u"2025-03-08"_s),
            booking(3, u"2025-03-09"_s),
            booking(4, u"2025-03-14"_s),
            booking(5, u"2025-03-15"_s),
            booking(6, u"2025-03-16"_s),
            booking(7, u"2025-03-31"_s),
            booking(8, u"2025-04-02"_s),
            booking(9, u""_s)};
}

} // namespace

// Tests AppointmentsState, MonthGridLayout and AppointmentsReply as plain values with no widgets;
// each slot with a _data twin runs once per row of its table.
class TestAppointmentsState final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadWindow_data();
    void loadWindow();
    void weekStart_data();
    void weekStart();
    void startsAt_data();
    void startsAt();
    void listedByRange_data();
    void listedByRange();
    void filtersAndOrder_data();
    void filtersAndOrder();
    void groupsFollowTheSortedList();
    void countsIgnoreRangeAndFilters();
    void monthGridCells_data();
    void monthGridCells();
    void shiftMonth_data();
    void shiftMonth();
    void keyboardMoveTakesTheGridAlong();
    void bookedDayIsListedDespiteADateFilter();
    void appliedDraft_data();
    void appliedDraft();
    void replyShapes_data();
    void replyShapes();
};

// The rows show a load window from seven days before the month's first day to seven days after its
// last: March 2025 gives 22 February to 7 April, and December 2025 reaches 7 January 2026.
void TestAppointmentsState::loadWindow_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QDate>("monthEnd");
    QTest::newRow("March 2025") << QDate(2025, 3, 1) << u"2025-02-22"_s << u"2025-04-07"_s
                                << QDate(2025, 3, 31);
    QTest::newRow("leap February")
        << QDate(2024, 2, 1) << u"2024-01-25"_s << u"2024-03-07"_s << QDate(2024, 2, 29);
    QTest::newRow("plain February")
        << QDate(2025, 2, 1) << u"2025-01-25"_s << u"2025-03-07"_s << QDate(2025, 2, 28);
    QTest::newRow("December into the next year")
        << QDate(2025, 12, 1) << u"2025-11-24"_s << u"2026-01-07"_s << QDate(2025, 12, 31);
}

void TestAppointmentsState::loadWindow()
{
    QFETCH(QDate, month);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QDate, monthEnd);
    // The tenth of the month is selected, so the month's start and end must be worked out from the
    // selected day, not taken from it.
    AppointmentsState state = stateOn(month.addDays(9));
    QCOMPARE(state.monthStart(), month);
    QCOMPARE(state.monthEnd(), monthEnd);
    // With no filters the query holds only the window and the order, which starts as "asc".
    const ApiQuery plain{{u"from"_s, from}, {u"to"_s, to}, {u"order"_s, u"asc"_s}};
    QCOMPARE(state.query(), plain);

    // A type filter joins the query; a date filter does not (it is applied here).
    state.filterTypeId = 7;
    // The expected query below has no date key even though this date filter is set.
    state.filterDate = month;
    state.order = u"desc"_s;
    const ApiQuery filtered{{u"from"_s, from},
                            {u"to"_s, to},
                            {u"treatment_type_id"_s, u"7"_s},
                            {u"order"_s, u"desc"_s}};
    QCOMPARE(state.query(), filtered);
}

// Saturday-first rows follow the Arabic week and Sunday-first rows the English one: Wednesday 12
// March 2025 goes back to Saturday 8 or Sunday 9 March, and a date that is already the first
// weekday comes back unchanged.
void TestAppointmentsState::weekStart_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QDate>("start");
    QTest::newRow("Wednesday, Arabic week")
        << QDate(2025, 3, 12) << int(Qt::Saturday) << QDate(2025, 3, 8);
    QTest::newRow("Wednesday, English week")
        << QDate(2025, 3, 12) << int(Qt::Sunday) << QDate(2025, 3, 9);
    QTest::newRow("Saturday starts its own Arabic week")
        << QDate(2025, 3, 8) << int(Qt::Saturday) << QDate(2025, 3, 8);
    QTest::newRow("Saturday ends the English week")
        << QDate(2025, 3, 15) << int(Qt::Sunday) << QDate(2025, 3, 9);
    QTest::newRow("Friday ends the Arabic week")
        << QDate(2025, 3, 14) << int(Qt::Saturday) << QDate(2025, 3, 8);
    // Wednesday 2 April 2025 goes back to Saturday 29 March, and Thursday 1 January 2026 to Sunday
    // 28 December 2025, so the start may fall in an earlier month or year.
    QTest::newRow("a week across two months")
        << QDate(2025, 4, 2) << int(Qt::Saturday) << QDate(2025, 3, 29);
    QTest::newRow("a week across two years")
        << QDate(2026, 1, 1) << int(Qt::Sunday) << QDate(2025, 12, 28);
}

void TestAppointmentsState::weekStart()
{
    QFETCH(QDate, date);
    QFETCH(int, firstDay);
    QFETCH(QDate, start);
    QCOMPARE(AppointmentsState::weekStart(date, Qt::DayOfWeek(firstDay)), start);
}

// The time may be "HH:MM" or just "H", and any part that is not a number counts as zero; a date
// that is not ISO text is replaced by the day passed as startsAt's second argument.
void TestAppointmentsState::startsAt_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QDateTime>("starts");
    const QDate day(2025, 3, 12);
    const QDate fallback(2025, 3, 1);
    QTest::newRow("hours and minutes")
        << u"2025-03-12"_s << u"09:30"_s << QDateTime(day, QTime(9, 30));
    QTest::newRow("an hour alone") << u"2025-03-12"_s << u"9"_s << QDateTime(day, QTime(9, 0));
    QTest::newRow("no time") << u"2025-03-12"_s << u""_s << QDateTime(day, QTime(0, 0));
    QTest::newRow("parts that are not numbers")
        << u"2025-03-12"_s << u"ab:cd"_s << QDateTime(day, QTime(0, 0));
    QTest::newRow("a bad minute keeps the hour")
        << u"2025-03-12"_s << u"14:xx"_s << QDateTime(day, QTime(14, 0));
    // An hour of 25 is not refused but carries into the next day, so 25:10 on 12 March becomes
    // 01:10 on 13 March.
    QTest::newRow("an hour past midnight rolls on")
        << u"2025-03-12"_s << u"25:10"_s << QDateTime(day.addDays(1), QTime(1, 10));
    // The fallback is 1 March 2025, the day passed in startsAt below; the time is still read from
    // the booking.
    QTest::newRow("a date that does not parse takes the selected day")
        << u"12/03/2025"_s << u"08:15"_s << QDateTime(fallback, QTime(8, 15));
}

void TestAppointmentsState::startsAt()
{
    QFETCH(QString, date);
    QFETCH(QString, time);
    QFETCH(QDateTime, starts);
    QCOMPARE(AppointmentsState::startsAt(booking(1, date, time), QDate(2025, 3, 1)), starts);
}

// With Friday 14 March 2025 selected, day lists only 4, the Saturday week 8 to 14 March lists 2, 3
// and 4, and the Sunday week 9 to 15 March lists 3, 4 and 5.
void TestAppointmentsState::listedByRange_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<QList<qint64>>("ids");
    const QDate friday(2025, 3, 14);
    QTest::newRow("day") << friday << int(RangeFilter::day) << int(Qt::Saturday)
                         << QList<qint64>{4};
    QTest::newRow("Arabic week: Saturday to Friday")
        << friday << int(RangeFilter::week) << int(Qt::Saturday) << QList<qint64>{2, 3, 4};
    QTest::newRow("English week: Sunday to Saturday")
        << friday << int(RangeFilter::week) << int(Qt::Sunday) << QList<qint64>{3, 4, 5};
    // Monday 31 March's Saturday week runs from 29 March to 4 April, so it lists 7 and also the
    // April booking 8 while March is still the shown month.
    QTest::newRow("a week reaching past the month lists what is loaded")
        << QDate(2025, 3, 31) << int(RangeFilter::week) << int(Qt::Saturday) << QList<qint64>{7, 8};
    // Month lists 1 to 7 only: 8 falls in April though it is inside the load window, and 9 has no
    // date.
    QTest::newRow("month: the shown month, not the window")
        << friday << int(RangeFilter::month) << int(Qt::Saturday)
        << QList<qint64>{1, 2, 3, 4, 5, 6, 7};
}

void TestAppointmentsState::listedByRange()
{
    QFETCH(QDate, selected);
    QFETCH(int, range);
    QFETCH(int, firstDay);
    QFETCH(QList<qint64>, ids);
    AppointmentsState state = stateOn(selected, Qt::DayOfWeek(firstDay));
    state.appointments = marchBookings();
    state.range = RangeFilter(range);
    QCOMPARE(idsOf(state.filtered()), ids);
}

// Every booking but 15 and 16 falls on 10 March, so time decides the ascending order: 14 with no
// time counts as 00:00, 13's "9" as 09:00, then 12 at 10:00 and 11 at 16:45, then 15 on 20 March;
// 16's date does not parse and is never listed, and cancelled 13 is still listed.
void TestAppointmentsState::filtersAndOrder_data()
{
    QTest::addColumn<std::optional<qint64>>("typeId");
    QTest::addColumn<std::optional<QDate>>("date");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QList<qint64>>("ids");
    QTest::newRow("ascending by date and time") << std::optional<qint64>() << std::optional<QDate>()
                                                << u"asc"_s << QList<qint64>{14, 13, 12, 11, 15};
    QTest::newRow("descending") << std::optional<qint64>() << std::optional<QDate>() << u"desc"_s
                                << QList<qint64>{15, 11, 12, 13, 14};
    // Type 7 matches 11 by treatmentTypeId and 13 by its embedded treatmentType, while 12's id 8
    // does not; the times keep 13 at 09:00 before 11 at 16:45.
    QTest::newRow("type by its id or by the embedded type")
        << std::optional<qint64>(7) << std::optional<QDate>() << u"asc"_s << QList<qint64>{13, 11};
    // The date filter drops 15 on 20 March and leaves the ascending order of the rest unchanged.
    QTest::newRow("one date") << std::optional<qint64>() << std::optional(QDate(2025, 3, 10))
                              << u"asc"_s << QList<qint64>{14, 13, 12, 11};
}

void TestAppointmentsState::filtersAndOrder()
{
    QFETCH(std::optional<qint64>, typeId);
    QFETCH(std::optional<QDate>, date);
    QFETCH(QString, order);
    QFETCH(QList<qint64>, ids);
    AppointmentsState state = stateOn(QDate(2025, 3, 10));
    state.range = RangeFilter::month;
    Appointment byId = booking(11, u"2025-03-10"_s, u"16:45"_s);
    byId.treatmentTypeId = 7;
    Appointment byEmbedded = booking(13, u"2025-03-10"_s, u"9"_s, u"cancelled"_s);
    // This booking names type 7 only through the embedded item; its treatmentTypeId is left unset.
    byEmbedded.treatmentType = LookupItem{7, u"حشوة"_s, u"Filling"_s, u"adult"_s};
    Appointment other = booking(12, u"2025-03-10"_s, u"10:00"_s);
    other.treatmentTypeId = 8;
    state.appointments = {byId,
                          other,
                          byEmbedded,
                          booking(14, u"2025-03-10"_s, u""_s),
                          booking(15, u"2025-03-20"_s, u"08:00"_s),
                          booking(16, u"not a date"_s)};
    state.filterTypeId = typeId;
    state.filterDate = date;
    state.order = order;
    QCOMPARE(idsOf(state.filtered()), ids);
}

// In descending order the later date's group comes first, and each group keeps the list's order: 2
// at 09:00 before 4 at 07:00, then 3 at 18:00 before 1 at 09:00.
void TestAppointmentsState::groupsFollowTheSortedList()
{
    AppointmentsState state = stateOn(QDate(2025, 3, 10));
    state.range = RangeFilter::month;
    state.order = u"desc"_s;
    state.appointments = {booking(1, u"2025-03-10"_s, u"09:00"_s),
                          booking(2, u"2025-03-12"_s, u"09:00"_s),
                          booking(3, u"2025-03-10"_s, u"18:00"_s),
                          booking(4, u"2025-03-12"_s, u"07:00"_s)};
    const QList<AppointmentGroup> groups = state.grouped();
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].dateText, u"2025-03-12"_s);
    QCOMPARE(groups[0].day, QDate(2025, 3, 12));
    QCOMPARE(idsOf(groups[0].appointments), (QList<qint64>{2, 4}));
    QCOMPARE(idsOf(groups[1].appointments), (QList<qint64>{3, 1}));
}

// Three bookings fall on 12 March but the count is 2, so status decides what is counted, and the
// empty-date booking counts on no day; the day range, type and date filters set below empty the
// list but do not change the counts.
void TestAppointmentsState::countsIgnoreRangeAndFilters()
{
    AppointmentsState state = stateOn(QDate(2025, 3, 10));
    state.appointments = {booking(1, u"2025-03-12"_s),
                          booking(2, u"2025-03-12"_s, u"11:00"_s, u"cancelled"_s),
                          booking(3, u"2025-03-12"_s, u"12:00"_s, u"rescheduled"_s),
                          booking(4, u""_s)};
    state.range = RangeFilter::day;
    state.filterTypeId = 99;
    state.filterDate = QDate(2025, 3, 1);
    QCOMPARE(state.countOn(QDate(2025, 3, 12)), 2);
    QCOMPARE(state.countOn(QDate(2025, 3, 10)), 0);
    QCOMPARE(state.activeCounts(), (QHash<QDate, int>{{QDate(2025, 3, 12), 2}}));
    QVERIFY(state.filtered().isEmpty());
}

// leading is the number of blank cells before day 1 and rows the number of weeks: March 2025
// starts on a Saturday, so Saturday-first needs no blanks and 31 days fill 5 rows, while
// Sunday-first needs 6 blanks and 37 cells fill 6 rows; 1 February 2024 is a Thursday, 5 blanks
// after Saturday, and 34 cells fit 5 rows.
void TestAppointmentsState::monthGridCells_data()
{
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("leading");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QDate>("firstColumn");
    // 1 March 2025 is a Saturday.
    QTest::newRow("March 2025, Arabic week")
        << QDate(2025, 3, 1) << int(Qt::Saturday) << 0 << 5 << QDate(2026, 9, 5);
    QTest::newRow("March 2025, English week")
        << QDate(2025, 3, 1) << int(Qt::Sunday) << 6 << 6 << QDate(2026, 8, 30);
    // 1 February 2026 is a Sunday: four whole weeks.
    QTest::newRow("February 2026 in four rows")
        << QDate(2026, 2, 1) << int(Qt::Sunday) << 0 << 4 << QDate(2026, 8, 30);
    QTest::newRow("leap February 2024, Arabic week")
        << QDate(2024, 2, 1) << int(Qt::Saturday) << 5 << 5 << QDate(2026, 9, 5);
}

void TestAppointmentsState::monthGridCells()
{
    QFETCH(QDate, month);
    QFETCH(int, firstDay);
    QFETCH(int, leading);
    QFETCH(int, rows);
    QFETCH(QDate, firstColumn);
    const auto grid = MonthGridLayout::of(month, Qt::DayOfWeek(firstDay));
    QCOMPARE(grid.leading, leading);
    QCOMPARE(grid.rows, rows);
    // Cells count from zero: cell leading holds day 1, cell leading + days - 1 the last day, and
    // the cells just before and just after the month hold none.
    QCOMPARE(grid.dayAt(leading), std::optional(1));
    QCOMPARE(grid.dayAt(leading + month.daysInMonth() - 1), std::optional(month.daysInMonth()));
    QCOMPARE(grid.dayAt(leading + month.daysInMonth()), std::nullopt);
    if (leading > 0)
        QCOMPARE(grid.dayAt(leading - 1), std::nullopt);
    // Column 0 must return an exact date; for column 6 only the weekday is checked, the day before
    // the first weekday: Saturday (6) gives (6 + 5) % 7 + 1 = 5, Friday, and Sunday (7) gives 6,
    // Saturday.
    QCOMPARE(MonthGridLayout::weekdayOfColumn(0, Qt::DayOfWeek(firstDay)), firstColumn);
    QCOMPARE(MonthGridLayout::weekdayOfColumn(6, Qt::DayOfWeek(firstDay)).dayOfWeek(),
             (firstDay + 5) % 7 + 1);
}

// A month step keeps the day of the month and clamps it to the new month's length: 31 March
// becomes 30 April, 31 January 2024 becomes 29 February, and 15 December becomes 15 January.
void TestAppointmentsState::shiftMonth_data()
{
    QTest::addColumn<QDate>("selected");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("selectedAfter");
    QTest::newRow("31 March, next month")
        << QDate(2025, 3, 31) << 1 << QDate(2025, 4, 1) << QDate(2025, 4, 30);
    QTest::newRow("31 January into a leap February")
        << QDate(2024, 1, 31) << 1 << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("December into January")
        << QDate(2025, 12, 15) << 1 << QDate(2026, 1, 1) << QDate(2026, 1, 15);
    QTest::newRow("January back into December")
        << QDate(2026, 1, 31) << -1 << QDate(2025, 12, 1) << QDate(2025, 12, 31);
}

void TestAppointmentsState::shiftMonth()
{
    QFETCH(QDate, selected);
    QFETCH(int, delta);
    QFETCH(QDate, month);
    QFETCH(QDate, selectedAfter);
    AppointmentsState state = stateOn(selected);
    state.range = RangeFilter::week;
    state.shiftMonth(delta);
    QCOMPARE(state.shownMonth, month);
    QCOMPARE(state.selectedDay, selectedAfter);
    // The week range set before the step is kept.
    QCOMPARE(state.range, RangeFilter::week);
}

void TestAppointmentsState::keyboardMoveTakesTheGridAlong()
{
    AppointmentsState state = stateOn(QDate(2025, 3, 30));
    state.range = RangeFilter::month;
    // moveSelection returns whether the shown month changed: 30 to 31 March stays in March and
    // returns false, but the range still narrows from month to day.
    QVERIFY(!state.moveSelection(1));
    QCOMPARE(state.selectedDay, QDate(2025, 3, 31));
    QCOMPARE(state.range, RangeFilter::day);
    // Seven days after 31 March is 7 April, so the grid moves to April and the call returns true.
    QVERIFY(state.moveSelection(7));
    QCOMPARE(state.selectedDay, QDate(2025, 4, 7));
    QCOMPARE(state.shownMonth, QDate(2025, 4, 1));
}

void TestAppointmentsState::bookedDayIsListedDespiteADateFilter()
{
    AppointmentsState state = stateOn(QDate(2025, 3, 14));
    state.range = RangeFilter::week;
    state.filterDate = QDate(2025, 3, 14);
    state.filterTypeId = 7;
    // A day inside the shown month returns false, keeps the date filter set on that same day and
    // narrows the range to the day.
    QVERIFY(!state.showBookedDay(QDate(2025, 3, 14)));
    QCOMPARE(state.filterDate, std::optional(QDate(2025, 3, 14)));
    QCOMPARE(state.range, RangeFilter::day);

    // A day in another month returns true, selects it, moves the grid to April and drops the date
    // filter, but keeps the type filter.
    QVERIFY(state.showBookedDay(QDate(2025, 4, 2)));
    QCOMPARE(state.selectedDay, QDate(2025, 4, 2));
    QCOMPARE(state.shownMonth, QDate(2025, 4, 1));
    QVERIFY(!state.filterDate);
    QCOMPARE(state.filterTypeId, std::optional<qint64>(7));
}

void TestAppointmentsState::appliedDraft_data()
{
    QTest::addColumn<bool>("clear");
    QTest::addColumn<std::optional<QDate>>("date");
    QTest::addColumn<std::optional<qint64>>("typeAfter");
    QTest::addColumn<QString>("orderAfter");
    QTest::addColumn<QDate>("selectedAfter");
    QTest::addColumn<QDate>("monthAfter");
    QTest::addColumn<int>("rangeAfter");
    const QDate selected(2025, 3, 14);
    const QDate month(2025, 3, 1);
    // A draft with a date selects that day, shows its month and narrows the range to day; type and
    // order take the draft's values.
    QTest::newRow("a date moves the grid to its month and lists that day")
        << false << std::optional(QDate(2025, 6, 2)) << std::optional<qint64>(7) << u"desc"_s
        << QDate(2025, 6, 2) << QDate(2025, 6, 1) << int(RangeFilter::day);
    QTest::newRow("without a date the selection stays")
        << false << std::optional<QDate>() << std::optional<qint64>(7) << u"desc"_s << selected
        << month << int(RangeFilter::week);
    // With clear set, the draft's type, date and order are ignored: both filters end empty, order
    // goes back to "asc", and the selected day, month and week range stay as they were;
    // filtersActive then returns false.
    QTest::newRow("clearing keeps the day, the month and the range")
        << true << std::optional(QDate(2025, 6, 2)) << std::optional<qint64>() << u"asc"_s
        << selected << month << int(RangeFilter::week);
}

void TestAppointmentsState::appliedDraft()
{
    QFETCH(bool, clear);
    QFETCH(std::optional<QDate>, date);
    QFETCH(std::optional<qint64>, typeAfter);
    QFETCH(QString, orderAfter);
    QFETCH(QDate, selectedAfter);
    QFETCH(QDate, monthAfter);
    QFETCH(int, rangeAfter);
    AppointmentsState state = stateOn(QDate(2025, 3, 14));
    state.range = RangeFilter::week;
    state.filterTypeId = 3;
    state.filterDate = QDate(2025, 3, 2);

    // The draft starts from the page's filters and changes nothing until it is applied.
    AppointmentFilterDraft draft = state.draft();
    QCOMPARE(draft.typeId, std::optional<qint64>(3));
    QCOMPARE(draft.date, std::optional(QDate(2025, 3, 2)));
    QCOMPARE(draft.order, u"asc"_s);
    QVERIFY(!draft.clear);
    draft.typeId = 7;
    draft.date = date;
    draft.order = u"desc"_s;
    draft.clear = clear;
    // Changes made to the draft do not reach the state before applyFilters is called.
    QCOMPARE(state.filterTypeId, std::optional<qint64>(3));

    state.applyFilters(draft);
    QCOMPARE(state.filterTypeId, typeAfter);
    QCOMPARE(state.filterDate, clear ? std::nullopt : date);
    QCOMPARE(state.order, orderAfter);
    QCOMPARE(state.selectedDay, selectedAfter);
    QCOMPARE(state.shownMonth, monthAfter);
    QCOMPARE(int(state.range), rangeAfter);
    QCOMPARE(state.filtersActive(), !clear);
}

// A count of -1 marks a reply that read must refuse by throwing ModelFormatError.
void TestAppointmentsState::replyShapes_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("count"); // -1: refused
    // The reply's time "09:30:00" is expected back as "09:30", without seconds.
    const QByteArray one = R"({"id": 1, "date": "2025-03-12", "time": "09:30:00"})";
    QTest::newRow("a list") << QByteArray("[" + one + "]") << 1;
    QTest::newRow("an object holding the list")
        << QByteArray(R"({"appointments": [)" + one + "]}") << 1;
    // An object without the "appointments" key, or with null under it, reads as no appointments
    // rather than as an error.
    QTest::newRow("an object without it") << QByteArray(R"({"total": 0})") << 0;
    QTest::newRow("null under the key") << QByteArray(R"({"appointments": null})") << 0;
    // A number under the key, an element that is not an object, and an id given as text are each
    // refused.
    QTest::newRow("not a list under the key") << QByteArray(R"({"appointments": 3})") << -1;
    QTest::newRow("an element that is not an object") << QByteArray("[" + one + ", 2]") << -1;
    QTest::newRow("an id that is not an integer") << QByteArray(R"([{"id": "1"}])") << -1;
}

void TestAppointmentsState::replyShapes()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, count);
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // read takes a QJsonValue, so the parsed document is passed as its top-level array or object.
    const QJsonValue value = document.isArray() ? QJsonValue(document.array())
                                                : QJsonValue(document.object());
    try {
        const QList<Appointment> read = AppointmentsReply::read(value);
        // If read returns for a row marked -1, size is compared with -1 and fails; if it throws
        // for an accepted row, the catch compares count with -1 and fails.
        QCOMPARE(read.size(), count);
        if (count > 0)
            QCOMPARE(read.first().time, u"09:30"_s);
    } catch (const ModelFormatError &) {
        QCOMPARE(count, -1);
    }
}

QTEST_GUILESS_MAIN(TestAppointmentsState)
#include "tst_appointments_state.moc"
