#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One treated tooth: its two-digit FDI number as text and its root-canal value, carried as the
// server wrote it.
struct TreatmentTooth
{
    QString toothNumber;
    std::optional<QString> canalLength;

    static TreatmentTooth fromJson(const QJsonObject &json);

    friend bool operator==(const TreatmentTooth &, const TreatmentTooth &) = default;
};
