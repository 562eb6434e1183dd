#pragma once

#include "core/models/appointment.h"
#include "core/models/lookup_item.h"
#include "core/models/patient.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// What a route hands the appointment form: "/appointments/new" gives the patient, date and time
// of its query; "/appointments/:id/edit" the id and, when the list handed it over, the appointment.
struct AppointmentFormArgs
{
    std::optional<qint64> patientId;
    std::optional<qint64> id;
    std::optional<Appointment> appointment;
    std::optional<QString> date;
    std::optional<QString> time;
};

// The treatment types the form offers for the chosen patient, the one shown as chosen, and the
// string key of the hint under the field when there is nothing to offer.
struct AppointmentTypeChoice
{
    QList<LookupItem> options;
    std::optional<qint64> value;
    std::optional<QStringView> hintKey;
};

// The form's values and rules, without a widget.
struct AppointmentFormState
{
    std::optional<qint64> patientId;
    std::optional<qint64> typeId;
    QString notes;
    QDateTime starts;
    QList<Patient> patients; // as loaded

    // The values the form opens with: from the appointment, its embedded records or the route;
    // the moment defaults to an hour after `now`.
    static AppointmentFormState initial(const AppointmentFormArgs &args, const QDateTime &now);

    // The loaded patient chosen, if it is among those loaded.
    std::optional<Patient> chosenPatient() const;
    AppointmentTypeChoice typeChoice(const QList<LookupItem> &allTypes) const;
    // A new patient keeps the chosen type only when that type suits the patient's age.
    void choosePatient(qint64 id, const QList<LookupItem> &allTypes);

    // The string key of the past rule's message, or nothing when `starts` lies after `now`.
    std::optional<QStringView> futureError(const QDateTime &now) const;
    QJsonObject body() const;

    // "/patients" replies: a list, or an object holding it under "data" (missing or null: none).
    static QList<Patient> readPatients(const QJsonValue &reply);
};
