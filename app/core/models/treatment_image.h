#pragma once

#include <QJsonObject>
#include <QString>

// An image attached to a treatment; `url` goes through resolveMediaUrl before it is loaded.
struct TreatmentImage
{
    qint64 id = 0;
    QString url;

    static TreatmentImage fromJson(const QJsonObject &json);

    friend bool operator==(const TreatmentImage &, const TreatmentImage &) = default;
};
