#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <utility>

// A JSON object request body whose keys go out in the order they were added. QJsonObject sorts its
// keys, so a body whose order the server or a log reader relies on is built with this instead:
//
//     JsonBody body;
//     body.add(u"name"_s, name.trimmed()).add(u"date_of_birth"_s, QJsonValue::Null);
//     co_await api->postBody(u"/auth/register"_s, std::move(body));
//
// A key added twice keeps its first place and takes the later value.
class JsonBody final
{
public:
    JsonBody() = default;
    // The object's members, in the object's own (sorted) order.
    JsonBody(const QJsonObject &object); // NOLINT: implicit, so a plain object still fits

    JsonBody &add(const QString &key, const QJsonValue &value);

    const QList<std::pair<QString, QJsonValue>> &members() const { return m_members; }
    bool contains(const QString &key) const;
    QJsonValue value(const QString &key) const;

    // The compact JSON text, keys in order.
    QByteArray toJson() const;
    QJsonObject toObject() const;

private:
    QList<std::pair<QString, QJsonValue>> m_members;
};
