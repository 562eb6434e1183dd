#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One in-app notification as the server lists it.
struct AppNote
{
    qint64 id = 0;
    QString title;
    QString body;
    std::optional<QString> readAt; // null while unread

    bool isRead() const { return readAt.has_value(); }

    static AppNote fromJson(const QJsonObject &json);

    friend bool operator==(const AppNote &, const AppNote &) = default;
};
