#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// A patient summary, as list replies and appointments carry it.
struct Patient
{
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<int> age;
    std::optional<QString> gender;

    static Patient fromJson(const QJsonObject &json);

    friend bool operator==(const Patient &, const Patient &) = default;
};
