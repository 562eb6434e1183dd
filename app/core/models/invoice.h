#pragma once

#include "core/models/payment_item.h"

#include <QJsonObject>
#include <QList>
#include <QString>

struct Invoice
{
    qint64 id = 0;
    double totalAmount = 0;
    QString currency = QStringLiteral("USD");
    double paidAmount = 0;
    double remainingAmount = 0;
    QList<PaymentItem> payments;

    static Invoice fromJson(const QJsonObject &json);

    friend bool operator==(const Invoice &, const Invoice &) = default;
};
