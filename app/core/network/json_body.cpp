#include "core/network/json_body.h"

#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// One value's compact JSON text; QJsonDocument writes only objects and arrays, so a scalar is
// written inside an array and taken out again.
QByteArray valueText(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

JsonBody::JsonBody(const QJsonObject &object)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        m_members.append({it.key(), it.value()});
}

JsonBody &JsonBody::add(const QString &key, const QJsonValue &value)
{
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
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray JsonBody::toJson() const
{
    QByteArray text("{");
    for (const auto &[key, value] : m_members) {
        if (text.size() > 1)
            text += ',';
        text += valueText(QJsonValue(key));
        text += ':';
        text += valueText(value);
    }
    text += '}';
    return text;
}

QJsonObject JsonBody::toObject() const
{
    QJsonObject object;
    for (const auto &[key, value] : m_members)
        object.insert(key, value);
    return object;
}
