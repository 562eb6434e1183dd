#pragma once

#include "core/models/money.h"

#include <QJsonObject>
#include <QString>

// One payment on an invoice, in the invoice's currency.
struct PaymentItem
{
    Money amount;
    QString date; // yyyy-MM-dd, or empty

    static PaymentItem fromJson(const QJsonObject &json);

    friend bool operator==(const PaymentItem &, const PaymentItem &) = default;
};
