#pragma once

#include "core/models/appointment.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// What the appointments tab of the patient file narrows and orders the patient's appointments by.
// It lives only as long as the tab page.
struct PatientAppointmentFilters
{
    std::optional<qint64> typeFilter;      // a treatment type's id
    std::optional<QDate> dateFilter;       // one day
    QString order = QStringLiteral("asc"); // "asc" (earliest first) or "desc"

    bool isActive() const;

    friend bool operator==(const PatientAppointmentFilters &, const PatientAppointmentFilters &)
        = default;
};

// The tab's rules, without widgets: the appointments come from the patient record the file
// loaded; the tab sends no list request of its own.
namespace PatientAppointments {

using Group = std::pair<QString, QList<Appointment>>;

// The record's "appointments" as records; a missing or null list is empty. Throws
// ModelFormatError on a list that is not one, as the records' readers do.
QList<Appointment> fromRecord(const QJsonObject &patient);

// The appointment's treatment type id: its own id field, else the id of its treatment type.
std::optional<qint64> typeIdOf(const Appointment &appointment);

// The stored date text ("yyyy-MM-dd") read as a day; invalid when it does not read.
QDate dayOf(const QString &dateText);

// When the appointment starts: its day (today's date of `now` when the date does not read) at its
// time's hour and minute; a piece of the time that does not read counts as 0.
QDateTime startsAt(const Appointment &appointment, const QDateTime &now);

// The appointments that pass the filters, by start time in the filters' order. Appointments that
// start at the same moment keep the record's order.
QList<Appointment> filtered(const QList<Appointment> &appointments,
                            const PatientAppointmentFilters &filters,
                            const QDateTime &now);

// Groups by the stored date text, in the order each text first occurs; each group keeps the
// given order.
QList<Group> grouped(const QList<Appointment> &appointments);

} // namespace PatientAppointments
