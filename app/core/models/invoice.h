/*
 * Holds one invoice read by fromJson: its total, paid and remaining Money, a currency that is
 * "USD" unless set, and its payments.
 */
#pragma once

#include "core/models/money.h"
#include "core/models/payment_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

struct Invoice
{
    qint64 id = 0;
    Money totalAmount;
    QString currency = QStringLiteral("USD");
    Money paidAmount;
    Money remainingAmount;
    QList<PaymentItem> payments;

    static Invoice fromJson(const QJsonObject &json);

    friend bool operator==(const Invoice &, const Invoice &) = default;
};
