/*
 * Builds MethodResult values as success, error or not-implemented.
 */
#include "engine/method_result.h"

MethodResult MethodResult::success(const QVariant &value)
{
    MethodResult result;
    result.m_kind = Kind::Success;
    result.m_value = value;
    return result;
}

MethodResult MethodResult::error(const QString &code,
                                 const QString &message,
                                 const QVariant &details)
{
    MethodResult result;
    result.m_kind = Kind::Error;
    result.m_errorCode = code;
    result.m_errorMessage = message;
    result.m_errorDetails = details;
    return result;
}

MethodResult MethodResult::notImplemented()
{
    // A default-constructed result is the not-implemented case.
    return MethodResult();
}
