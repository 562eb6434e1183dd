#pragma once

#include "engine/engine_export.h"

#include <QString>
#include <QVariant>

// One method call on a named channel: the method's name and JSON-like arguments (QVariantMap,
// QVariantList, QString, numbers, bool or null).
struct MethodCall
{
    QString method;
    QVariant arguments;
};

// The answer to a method call: a result, an error {code, message, details}, or "not implemented"
// when nobody on the other side handles the channel or the method.
class QUILLARA_ENGINE_EXPORT MethodResult final
{
public:
    enum class Kind { Success, Error, NotImplemented };

    MethodResult() = default; // not implemented

    static MethodResult success(const QVariant &value = {});
    static MethodResult error(const QString &code,
                              const QString &message = {},
                              const QVariant &details = {});
    static MethodResult notImplemented();

    Kind kind() const { return m_kind; }
    bool isSuccess() const { return m_kind == Kind::Success; }
    bool isError() const { return m_kind == Kind::Error; }
    bool isNotImplemented() const { return m_kind == Kind::NotImplemented; }

    // The result of a successful call; null otherwise.
    QVariant value() const { return m_value; }
    QString errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }
    QVariant errorDetails() const { return m_errorDetails; }

private:
    Kind m_kind = Kind::NotImplemented;
    QVariant m_value;
    QString m_errorCode;
    QString m_errorMessage;
    QVariant m_errorDetails;
};
