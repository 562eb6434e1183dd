/*
 * Keeps a JSON object's members as a list of key and value pairs in the order they were added, so
 * toJson writes keys in that order while toObject gives a plain QJsonObject; lookups scan the
 * list.
 */
#include "core/network/json_body.h"

#include "core/models/json_read.h"

#include <algorithm>

JsonBody::JsonBody(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_members.append({it.key(), it.value()});
}

JsonBody &JsonBody::add(const QString &key, const QJsonValue &value)
{
    // A repeated key keeps its first place: adding "a", then "b", then "a" again leaves the order
    // a, b.
    for (auto &member : m_members) {
        if (member.first == key) {
            member.second = value;
            return *this;
        }
    }
    m_members.append({key, value});
    return *this;
}

bool JsonBody::contains(const QString &key) const
{
    return std::any_of(m_members.cbegin(), m_members.cend(), [&key](const auto &member) {
        return member.first == key;
    });
}

QJsonValue JsonBody::value(const QString &key) const
{
    for (const auto &member : m_members) {
        if (member.first == key)
            return member.second;
    }
    // Undefined rather than Null, so a missing key differs from a key added with null.
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray JsonBody::toJson() const
{
    QByteArray text("{");
    for (const auto &[key, value] : m_members) {
        // Past the opening brace, so the first member gets no comma before it.
        if (text.size() > 1)
            text += ',';
        text += JsonRead::jsonText(QJsonValue(key));
        text += ':';
        text += JsonRead::jsonText(value);
    }
    text += '}';
    return text;
}

QJsonObject JsonBody::toObject() const
{
    QJsonObject object;
    // QJsonObject sorts its keys, so the added order is lost here.
    for (const auto &[key, value] : m_members)
        object.insert(key, value);
    return object;
}
