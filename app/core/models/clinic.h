#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// One clinic of the signed-in user, with its currencies normalised on reading: never an empty
// list, and a default that is always one of them.
struct Clinic
{
    qint64 id = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> address;
    std::optional<QString> countryCode;
    QStringList currencies;
    QString defaultCurrency;
    bool singleCurrency = false;

    static Clinic fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const Clinic &, const Clinic &) = default;
};
