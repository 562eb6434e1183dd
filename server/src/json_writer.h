#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

#include <cstring>

// Writes compact JSON straight into bytes, escaped as QJsonDocument::toJson(Compact) escapes it,
// for replies too long to build as QJsonObjects first. Keys come in the order they are written
// (QJsonObject sorts its keys: a writer that must match one writes them sorted).
class JsonWriter final
{
public:
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member name of our own: plain ASCII, written as it stands.
    void key(QLatin1StringView name);
    void string(QStringView text);
    void integer(qint64 value);
    void null();

    QByteArray take();

private:
    // Room for `bytes` more after what is written; the caller moves m_used past what it writes.
    char *room(qsizetype bytes)
    {
        if (m_out.size() - m_used < bytes)
            grow(bytes);
        return m_out.data() + m_used;
    }
    void grow(qsizetype bytes);
    void open(char bracket);
    void close(char bracket);
    void beforeValue()
    {
        if (m_needsComma)
            append(",", 1);
        m_needsComma = true;
    }
    void append(const char *text, qsizetype size)
    {
        std::memcpy(room(size), text, size_t(size));
        m_used += size;
    }

    QByteArray m_out; // written up to m_used; the rest is room
    qsizetype m_used = 0;
    bool m_needsComma = false;
};
