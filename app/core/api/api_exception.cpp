#include "core/api/api_exception.h"

ApiException::ApiException(QString message,
                           std::optional<int> statusCode,
                           std::optional<QString> code)
    : m_message(std::move(message))
    , m_statusCode(statusCode)
    , m_code(std::move(code))
    , m_what(m_message.toUtf8())
{}

ApiException ApiException::offline(QString message, std::optional<int> statusCode)
{
    return ApiException(std::move(message), statusCode, ApiText::offlineCode.toString());
}

bool ApiException::isOffline() const
{
    if (m_code && *m_code == ApiText::offlineCode)
        return true;
    // A reply too large to read came from a server that was reached.
    return !m_statusCode
           && !(m_code && (*m_code == ApiText::httpCode || *m_code == ApiText::tooLargeCode));
}
