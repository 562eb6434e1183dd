#include "features/appointments/appointments_state.h"

#include "core/models/json_read.h"
#include "core/utils/wire_format.h"

#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int windowMarginDays = 7;

// Sunday 0 ... Saturday 6, as the week rules count.
int sundayBased(int dayOfWeek)
{
    return dayOfWeek % 7;
}

// The number a part of a time text holds, or 0 when it holds none.
int timePart(QStringView part)
{
    // The server's two digits, read without the general number reader.
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (part.size() == 2 && digit(part[0]) && digit(part[1]))
        return (part[0].unicode() - u'0') * 10 + (part[1].unicode() - u'0');
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? value : 0;
}

// The seconds after midnight a time text names: its hour and minute parts, each 0 when missing or
// not a number.
qint64 secondsOf(QStringView time)
{
    const qsizetype colon = time.indexOf(u':');
    const QStringView hour = colon < 0 ? time : time.first(colon);
    QStringView minute;
    if (colon >= 0) {
        minute = time.sliced(colon + 1);
        if (const qsizetype next = minute.indexOf(u':'); next >= 0)
            minute = minute.first(next);
    }
    return qint64(timePart(hour)) * 3600 + qint64(timePart(minute)) * 60;
}

// One appointment the list shows: its place in the loaded window, its day, and when it starts as
// seconds since the start of the Julian day count. That orders as startsAt() does, without a
// QDateTime in local time for each appointment: every one of those asks the C library for the
// time zone, which looks at the zone file again.
struct Listed
{
    qint64 starts = 0;
    qsizetype index = 0;
    QDate day;
};

std::optional<qint64> typeIdOf(const Appointment &appointment)
{
    if (appointment.treatmentTypeId)
        return appointment.treatmentTypeId;
    if (appointment.treatmentType)
        return appointment.treatmentType->id;
    return std::nullopt;
}

// The days of appointment dates, each text read once: a month's appointments share a few dozen
// dates, and reading one is dearer than finding it again.
class DayReader
{
public:
    QDate dayOf(const QString &date)
    {
        if (date == m_lastText)
            return m_lastDay;
        auto found = m_days.constFind(date);
        if (found == m_days.cend())
            found = m_days.insert(date, WireFormat::parseDate(date));
        m_lastText = date;
        m_lastDay = *found;
        return m_lastDay;
    }

private:
    QHash<QString, QDate> m_days;
    QString m_lastText;
    QDate m_lastDay;
};

// The appointments the range and the filters keep, each date read once, in list order.
std::vector<Listed> listedOf(const AppointmentsState &state)
{
    // The range as the first and last day it holds.
    QDate first;
    QDate last;
    switch (state.range) {
    case RangeFilter::day:
        first = last = state.selectedDay;
        break;
    case RangeFilter::week:
        first = AppointmentsState::weekStart(state.selectedDay, state.firstDayOfWeek);
        last = first.addDays(6);
        break;
    case RangeFilter::month:
        first = state.monthStart();
        last = state.monthEnd();
        break;
    }
    std::vector<Listed> kept;
    if (!first.isValid() || !last.isValid())
        return kept;
    kept.reserve(size_t(state.appointments.size()));
    DayReader days;
    for (qsizetype i = 0; i < state.appointments.size(); ++i) {
        const Appointment &appointment = state.appointments.at(i);
        const QDate day = days.dayOf(appointment.date);
        if (!day.isValid() || day < first || day > last)
            continue;
        if (state.filterDate && day != *state.filterDate)
            continue;
        if (state.filterTypeId && typeIdOf(appointment) != state.filterTypeId)
            continue;
        kept.push_back({day.toJulianDay() * 86400 + secondsOf(appointment.time), i, day});
    }
    const bool ascending = state.order == u"asc";
    std::stable_sort(kept.begin(), kept.end(), [ascending](const Listed &a, const Listed &b) {
        return ascending ? a.starts < b.starts : b.starts < a.starts;
    });
    return kept;
}

} // namespace

// --- the month grid ---------------------------------------------------------------------------

MonthGridLayout MonthGridLayout::of(QDate month, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate first(month.year(), month.month(), 1);
    MonthGridLayout layout;
    layout.leading = (sundayBased(first.dayOfWeek()) - sundayBased(firstDayOfWeek) + 7) % 7;
    layout.daysInMonth = first.daysInMonth();
    layout.rows = (layout.leading + layout.daysInMonth + 6) / 7;
    return layout;
}

std::optional<int> MonthGridLayout::dayAt(int index) const
{
    const int day = index + 1 - leading;
    if (day < 1 || day > daysInMonth)
        return std::nullopt;
    return day;
}

QDate MonthGridLayout::weekdayOfColumn(int column, Qt::DayOfWeek firstDayOfWeek)
{
    static const QDate aSunday(2026, 8, 30);
    return aSunday.addDays((sundayBased(firstDayOfWeek) + column) % 7);
}

// --- the state --------------------------------------------------------------------------------

AppointmentsState AppointmentsState::startingOn(QDate today, Qt::DayOfWeek firstDayOfWeek)
{
    AppointmentsState state;
    state.shownMonth = QDate(today.year(), today.month(), 1);
    state.selectedDay = today;
    state.firstDayOfWeek = firstDayOfWeek;
    return state;
}

QDate AppointmentsState::monthStart() const
{
    return QDate(shownMonth.year(), shownMonth.month(), 1);
}

QDate AppointmentsState::monthEnd() const
{
    return monthStart().addMonths(1).addDays(-1);
}

ApiQuery AppointmentsState::query() const
{
    ApiQuery query{{u"from"_s, WireFormat::date(monthStart().addDays(-windowMarginDays))},
                   {u"to"_s, WireFormat::date(monthEnd().addDays(windowMarginDays))}};
    if (filterTypeId)
        query.append({u"treatment_type_id"_s, QString::number(*filterTypeId)});
    query.append({u"order"_s, order});
    return query;
}

QList<Appointment> AppointmentsState::filtered() const
{
    const std::vector<Listed> kept = listedOf(*this);
    QList<Appointment> sorted;
    sorted.reserve(qsizetype(kept.size()));
    for (const Listed &one : kept)
        sorted.append(appointments.at(one.index));
    return sorted;
}

QList<AppointmentGroup> AppointmentsState::grouped() const
{
    QList<AppointmentGroup> groups;
    // A date text names one day, so the groups go by the day; those of one day mostly follow one
    // another in the sorted list.
    QHash<qint64, qsizetype> groupOf;
    qint64 lastDay = 0;
    qsizetype group = -1;
    for (const Listed &one : listedOf(*this)) {
        const Appointment &appointment = appointments.at(one.index);
        const qint64 day = one.day.toJulianDay();
        if (group < 0 || day != lastDay) {
            group = groupOf.value(day, -1);
            if (group < 0) {
                group = groups.size();
                groupOf.insert(day, group);
                groups.append({appointment.date, one.day, {}});
            }
            lastDay = day;
        }
        groups[group].appointments.append(appointment);
    }
    return groups;
}

int AppointmentsState::countOn(QDate day) const
{
    const QString text = WireFormat::date(day);
    return int(std::count_if(appointments.cbegin(), appointments.cend(), [&](const Appointment &a) {
        return a.date == text && isActive(a);
    }));
}

QHash<QDate, int> AppointmentsState::activeCounts() const
{
    QHash<QDate, int> counts;
    DayReader days;
    for (const Appointment &appointment : appointments) {
        if (!isActive(appointment))
            continue;
        if (const QDate day = days.dayOf(appointment.date); day.isValid())
            ++counts[day];
    }
    return counts;
}

bool AppointmentsState::filtersActive() const
{
    return filterTypeId || filterDate || order != u"asc";
}

QDate AppointmentsState::weekStart(QDate date, Qt::DayOfWeek firstDayOfWeek)
{
    const int back = (sundayBased(date.dayOfWeek()) - sundayBased(firstDayOfWeek) + 7) % 7;
    return date.addDays(-back);
}

QDateTime AppointmentsState::startsAt(const Appointment &appointment, QDate fallbackDay)
{
    QDate day = WireFormat::parseDate(appointment.date);
    if (!day.isValid())
        day = fallbackDay;
    // Out-of-range parts move the time on, as adding hours and minutes to midnight would.
    return QDateTime(day, QTime(0, 0)).addSecs(secondsOf(appointment.time));
}

bool AppointmentsState::sameDay(QDate a, QDate b)
{
    return a.year() == b.year() && a.month() == b.month() && a.day() == b.day();
}

bool AppointmentsState::isActive(const Appointment &appointment)
{
    return appointment.status != u"cancelled";
}

void AppointmentsState::selectDay(QDate day)
{
    selectedDay = day;
    range = RangeFilter::day;
}

void AppointmentsState::shiftMonth(int delta)
{
    shownMonth = monthStart().addMonths(delta);
    const int day = std::clamp(selectedDay.day(), 1, shownMonth.daysInMonth());
    selectedDay = QDate(shownMonth.year(), shownMonth.month(), day);
}

bool AppointmentsState::moveSelection(int days)
{
    selectDay(selectedDay.addDays(days));
    const QDate month(selectedDay.year(), selectedDay.month(), 1);
    if (month == monthStart())
        return false;
    shownMonth = month;
    return true;
}

bool AppointmentsState::showBookedDay(QDate day)
{
    if (filterDate && *filterDate != day)
        filterDate.reset();
    selectDay(day);
    const QDate month(day.year(), day.month(), 1);
    if (month == monthStart())
        return false;
    shownMonth = month;
    return true;
}

BookedDay BookedDay::of(QDate day)
{
    static quint64 saves = 0;
    return {day, ++saves};
}

AppointmentFilterDraft AppointmentsState::draft() const
{
    return {filterTypeId, filterDate, order, false};
}

void AppointmentsState::applyFilters(const AppointmentFilterDraft &draft)
{
    if (draft.clear) {
        filterTypeId.reset();
        filterDate.reset();
        order = u"asc"_s;
        return;
    }
    filterTypeId = draft.typeId;
    filterDate = draft.date;
    order = draft.order;
    if (draft.date) {
        selectedDay = *draft.date;
        shownMonth = QDate(draft.date->year(), draft.date->month(), 1);
        range = RangeFilter::day;
    }
}

QList<Appointment> AppointmentsReply::read(const QJsonValue &reply)
{
    QJsonValue rows = reply;
    if (rows.isObject())
        rows = rows.toObject().value(u"appointments");
    return JsonRead::recordList<Appointment>(rows, QLatin1StringView("appointments"));
}
