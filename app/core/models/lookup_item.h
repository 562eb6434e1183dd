#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// An entry of the server's lookup lists (treatment types, lifestyle types, health problems).
struct LookupItem
{
    // A patient of this age or younger is a child: child entries and primary teeth.
    static constexpr int childAgeLimit = 13;

    qint64 id = 0;
    QString nameAr;
    std::optional<QString> nameEn;
    QString audience = QStringLiteral("adult"); // "adult" or "child"

    bool isChild() const;
    // Whether the entry fits a patient of this age; an unknown age counts as an adult.
    bool matchesAge(std::optional<int> age) const;
    QString label(bool isAr) const;

    static LookupItem fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const LookupItem &, const LookupItem &) = default;
};
