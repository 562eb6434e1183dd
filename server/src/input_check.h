#pragma once

#include "message_language.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QUrlQuery;

// Reads and checks the members of a request body or query. Every problem is collected under its
// field name; finish() throws the 422 reply with all of them, the first one as its message.
class InputCheck final
{
public:
    explicit InputCheck(const QJsonObject &input);
    static InputCheck fromQuery(const QUrlQuery &query);

    bool has(const QString &key) const;

    // Text members are trimmed; optional ones give nullopt for missing, null or blank values.
    QString requiredText(const QString &key, int maxLength = 255);
    std::optional<QString> optionalText(const QString &key, int maxLength = 255);
    // Takes the text as sent (a password, a note typed by hand), only checking its kind and length.
    QString rawText(const QString &key, int maxLength = 255, bool required = true);

    std::optional<qint64> requiredId(const QString &key);
    std::optional<qint64> optionalId(const QString &key);
    std::optional<int> optionalInt(const QString &key, int min, int max);
    std::optional<int> requiredInt(const QString &key, int min, int max);

    QString requiredDate(const QString &key);
    std::optional<QString> optionalDate(const QString &key);
    QString requiredTime(const QString &key);

    std::optional<QString> oneOf(const QString &key, const QStringList &allowed, bool required);
    std::optional<QString> email(const QString &key, bool required);
    std::optional<QString> phone(const QString &key, bool required);

    // A list of texts (each trimmed, blanks dropped) or of ids; a missing or null list is empty.
    QStringList textList(const QString &key, int maxItems, int maxLength);
    QList<qint64> idList(const QString &key, int maxItems);
    QJsonArray objectList(const QString &key, int maxItems);

    void fail(const QString &key, const MessageLanguage::Text &text);
    bool failed(const QString &key) const;
    bool ok() const { return m_order.isEmpty(); }
    void finish() const;

    static bool isDate(const QString &text);
    static bool isE164(const QString &text);

private:
    QJsonValue value(const QString &key) const;
    // Fails `key` with a message whose first value is the field's name.
    void failField(const QString &key,
                   MessageLanguage::Message message,
                   const QStringList &values = {});

    QJsonObject m_input;
    bool m_fromQuery = false;
    QJsonObject m_errors;
    QStringList m_order;
    std::optional<MessageLanguage::Text> m_first;
};
