#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A dental laboratory's bill for a patient.
struct LabBill
{
    qint64 id = 0;
    QString labName;
    double amount = 0;
    QString currency = QStringLiteral("USD");
    std::optional<QString> date; // yyyy-MM-dd

    static LabBill fromJson(const QJsonObject &json);

    friend bool operator==(const LabBill &, const LabBill &) = default;
};
