#pragma once

#include "core/models/lookup_item.h"
#include "core/models/patient.h"

#include <QJsonObject>
#include <QString>

#include <optional>

struct Appointment
{
    qint64 id = 0;
    QString date; // yyyy-MM-dd, or empty
    QString time; // HH:mm, or empty
    std::optional<QString> notes;
    // "scheduled", "rescheduled" or "cancelled"; labelled by the string key "status_" + status.
    QString status = QStringLiteral("scheduled");
    std::optional<Patient> patient;
    std::optional<LookupItem> treatmentType;
    std::optional<qint64> patientId;
    std::optional<qint64> treatmentTypeId;

    bool isCancelled() const { return status == u"cancelled"; }

    static Appointment fromJson(const QJsonObject &json);

    friend bool operator==(const Appointment &, const Appointment &) = default;
};
