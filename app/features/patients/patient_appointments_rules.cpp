/*
 * Reads a patient record's appointments and filters, sorts and groups them for the appointments
 * tab. filtered keeps the appointments that match the type and day filters and sorts them by a
 * start time built from their date and time text. grouped then buckets that result by date text,
 * in the order each date first appears.
 */
#include "features/patients/patient_appointments_rules.h"

#include "core/models/json_read.h"
#include "core/utils/wire_format.h"

#include <algorithm>

using namespace Qt::StringLiterals;

bool PatientAppointmentFilters::isActive() const
{
    // Order counts as a filter only when it is not asc, so ascending order with no type and no day
    // is inactive.
    return typeFilter || dateFilter || order != u"asc";
}

namespace PatientAppointments {

QList<Appointment> fromRecord(const QJsonObject &patient)
{
    return JsonRead::recordList<Appointment>(patient.value(u"appointments"),
                                             QLatin1StringView("appointments"));
}

std::optional<qint64> typeIdOf(const Appointment &appointment)
{
    // An explicit type id wins; otherwise the nested treatment type's id is used.
    if (appointment.treatmentTypeId)
        return appointment.treatmentTypeId;
    if (appointment.treatmentType)
        return appointment.treatmentType->id;
    return std::nullopt;
}

QDate dayOf(const QString &dateText)
{
    return WireFormat::parseDate(dateText.trimmed());
}

QDateTime startsAt(const Appointment &appointment, const QDateTime &now)
{
    const QDate parsed = dayOf(appointment.date);
    // A date that does not parse falls back to the day of now, so that appointment sorts among
    // today's.
    const QDate day = parsed.isValid() ? parsed : now.date();
    const QStringList pieces = appointment.time.split(u':');
    const auto number = [](const QString &piece) {
        bool ok = false;
        const int value = piece.trimmed().toInt(&ok);
        return ok ? value : 0;
    };
    // For 9:30 this gives 9*3600+30*60 seconds after midnight; a lone 9 means 9:00, and a piece
    // that is not a number counts as 0.
    const int hour = number(pieces.value(0));
    const int minute = pieces.size() >= 2 ? number(pieces.at(1)) : 0;
    // Out-of-range pieces ("25:00") carry over, as a calendar would add them.
    return QDateTime(day, QTime(0, 0)).addSecs(qint64(hour) * 3600 + qint64(minute) * 60);
}

QList<Appointment> filtered(const QList<Appointment> &appointments,
                            const PatientAppointmentFilters &filters,
                            const QDateTime &now)
{
    QList<std::pair<QDateTime, Appointment>> kept;
    for (const Appointment &appointment : appointments) {
        if (filters.typeFilter && typeIdOf(appointment) != filters.typeFilter)
            continue;
        if (filters.dateFilter && dayOf(appointment.date) != *filters.dateFilter)
            continue;
        kept.append({startsAt(appointment, now), appointment});
    }
    const bool ascending = filters.order == u"asc";
    // The stable sort keeps appointments with equal start times in their input order in both
    // directions.
    std::stable_sort(kept.begin(), kept.end(), [ascending](const auto &a, const auto &b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    QList<Appointment> result;
    result.reserve(kept.size());
    for (auto &entry : kept)
        result.append(std::move(entry.second));
    return result;
}

QList<Group> grouped(const QList<Appointment> &appointments)
{
    QList<Group> groups;
    for (const Appointment &appointment : appointments) {
        // Groups are keyed by the raw date text, so two spellings of one day form separate groups;
        // the lookup is linear in the number of groups.
        auto found = std::find_if(groups.begin(), groups.end(), [&](const Group &group) {
            return group.first == appointment.date;
        });
        if (found == groups.end())
            groups.append({appointment.date, {appointment}});
        else
            found->second.append(appointment);
    }
    return groups;
}

} // namespace PatientAppointments
