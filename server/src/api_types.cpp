/*
 * Builds the error values and replies that handlers throw or return, copies a request out of the
 * HTTP layer, and reads headers by name. Each error carries a status, a localized message, a
 * machine code and, for 422, the errors by field.
 */
#include "api_types.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;
using MessageLanguage::Message;

ApiError ApiError::notFound()
{
    return {404, MessageLanguage::text(Message::NotFound), u"not_found"_s, {}};
}

ApiError ApiError::unauthenticated()
{
    return {401, MessageLanguage::text(Message::Unauthenticated), u"unauthenticated"_s, {}};
}

ApiError ApiError::forbidden(const MessageLanguage::Text &message, const QString &code)
{
    return {403, message, code, {}};
}

ApiError ApiError::invalidField(const QString &field, const MessageLanguage::Text &text)
{
    // Each field maps to an array of messages, e.g. {"date": ["..."]}, and the same text also
    // becomes the reply's message.
    QJsonObject errors;
    errors.insert(field, QJsonArray{text.toString()});
    return invalid(errors, text);
}

ApiError ApiError::invalid(const QJsonObject &errors, const MessageLanguage::Text &first)
{
    return {422, first, u"validation_failed"_s, errors};
}

ApiReply ApiReply::message(const MessageLanguage::Text &text)
{
    return ok(QJsonObject{{u"message"_s, text.toString()}});
}

HttpRequestData HttpRequestData::of(const QHttpServerRequest &request)
{
    return {request.method(),
            request.url(),
            request.headers(),
            request.body(),
            request.remoteAddress()};
}

QByteArray requestHeader(const HttpRequestData &request, const QByteArray &name)
{
    // The first header whose name matches wins; a missing header gives an empty array, which looks
    // the same as a header sent with an empty value.
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
