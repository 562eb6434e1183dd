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

bool ApiException::mayHaveBeenSaved() const
{
    return m_code && *m_code == ApiText::unansweredCode;
}

bool ApiException::isOffline() const
{
    if (m_code && *m_code == ApiText::offlineCode)
        return true;
    // A reply that is no JSON object, one of the wrong shape, one too large to read, or a change
    // sent but not answered: the server was reached.
    return !m_statusCode && !isClientRefusal() && !mayHaveBeenSaved()
           && !(m_code
                && (*m_code == ApiText::httpCode || *m_code == ApiText::formatCode
                    || *m_code == ApiText::tooLargeCode));
}

bool ApiException::isClientRefusal() const
{
    return !m_statusCode && m_code
           && (*m_code == ApiText::unsafeServerCode || *m_code == ApiText::fileCode
               || *m_code == ApiText::cacheCode || *m_code == ApiText::cancelledCode);
}
