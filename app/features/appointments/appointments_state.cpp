#include "features/appointments/appointments_state.h"

#include "core/models/json_read.h"
#include "core/utils/wire_format.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int windowMarginDays = 7;

// Sunday 0 ... Saturday 6, as the week rules count.
int sundayBased(int dayOfWeek)
{
    return dayOfWeek % 7;
}

int timePart(const QList<QStringView> &parts, qsizetype index)
{
    if (index >= parts.size())
        return 0;
    bool ok = false;
    const int value = parts.at(index).toInt(&ok);
    return ok ? value : 0;
}

std::optional<qint64> typeIdOf(const Appointment &appointment)
{
    if (appointment.treatmentTypeId)
        return appointment.treatmentTypeId;
    if (appointment.treatmentType)
        return appointment.treatmentType->id;
    return std::nullopt;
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
    const QDate weekFirst = weekStart(selectedDay, firstDayOfWeek);
    const QDate weekLast = weekFirst.addDays(6);
    const auto inRange = [&](QDate day) {
        switch (range) {
        case RangeFilter::day:
            return sameDay(day, selectedDay);
        case RangeFilter::week:
            return day >= weekFirst && day <= weekLast;
        case RangeFilter::month:
            return day.year() == shownMonth.year() && day.month() == shownMonth.month();
        }
        return false;
    };
    QList<std::pair<QDateTime, Appointment>> kept;
    for (const Appointment &appointment : appointments) {
        const QDate day = WireFormat::parseDate(appointment.date);
        if (!day.isValid())
            continue;
        if (filterDate && !sameDay(day, *filterDate))
            continue;
        if (filterTypeId && typeIdOf(appointment) != filterTypeId)
            continue;
        if (!inRange(day))
            continue;
        kept.append({startsAt(appointment, selectedDay), appointment});
    }
    const bool ascending = order == u"asc";
    std::stable_sort(kept.begin(), kept.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    QList<Appointment> sorted;
    sorted.reserve(kept.size());
    for (auto &[starts, appointment] : kept)
        sorted.append(std::move(appointment));
    return sorted;
}

QList<AppointmentGroup> AppointmentsState::grouped() const
{
    QList<AppointmentGroup> groups;
    for (const Appointment &appointment : filtered()) {
        auto group = std::find_if(groups.begin(), groups.end(), [&](const AppointmentGroup &g) {
            return g.dateText == appointment.date;
        });
        if (group == groups.end()) {
            const QDate day = WireFormat::parseDate(appointment.date);
            groups.append({appointment.date, day.isValid() ? day : selectedDay, {}});
            group = std::prev(groups.end());
        }
        group->appointments.append(appointment);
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
    const QList<QStringView> parts = QStringView(appointment.time).split(u':');
    const int hour = timePart(parts, 0);
    const int minute = timePart(parts, 1);
    // Out-of-range parts move the time on, as adding hours and minutes to midnight would.
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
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
