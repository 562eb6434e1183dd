#pragma once

#include <QJsonObject>
#include <QString>

// One payment on an invoice, in the invoice's currency.
struct PaymentItem
{
    double amount = 0;
    QString date; // yyyy-MM-dd, or empty

    static PaymentItem fromJson(const QJsonObject &json);

    friend bool operator==(const PaymentItem &, const PaymentItem &) = default;
};
