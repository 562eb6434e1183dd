#pragma once

#include "core/models/clinic.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The signed-in user, as the sign-in and profile replies give it and as the session caches it.
struct AppUser
{
    qint64 id = 0;
    QString name;
    QString email;
    std::optional<QString> phone;       // E.164
    std::optional<QString> dateOfBirth; // yyyy-MM-dd
    std::optional<QString> gender;      // "male" or "female"
    QString language = QStringLiteral("ar");
    QString theme = QStringLiteral("light");
    QList<Clinic> clinics;
    bool profileCompleted = true;

    static AppUser fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const AppUser &, const AppUser &) = default;
};
