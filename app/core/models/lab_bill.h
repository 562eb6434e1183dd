#pragma once

#include "core/models/money.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// A dental laboratory's bill for a patient.
struct LabBill
{
    qint64 id = 0;
    QString labName;
    Money amount;
    QString currency = QStringLiteral("USD");
    std::optional<QString> date; // yyyy-MM-dd

    static LabBill fromJson(const QJsonObject &json);

    friend bool operator==(const LabBill &, const LabBill &) = default;
};
