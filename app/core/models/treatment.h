/*
 * One treatment record as read from the server: status, date, optional notes and type, and the
 * lists of treated teeth and attached images.
 */
#pragma once

#include "core/models/lookup_item.h"
#include "core/models/treatment_image.h"
#include "core/models/treatment_tooth.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

struct Treatment
{
    qint64 id = 0;
    QString status = QStringLiteral("in_progress"); // "in_progress" or "completed"
    QString date;                                   // yyyy-MM-dd, or empty
    std::optional<QString> notes;
    // Unset when the reply carries no type object; list items keep their server order.
    std::optional<LookupItem> type;
    QList<TreatmentTooth> teeth;
    QList<TreatmentImage> images;

    static Treatment fromJson(const QJsonObject &json);

    friend bool operator==(const Treatment &, const Treatment &) = default;
};
