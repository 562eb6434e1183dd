#include "api_types.h"

#include <QtCore/QJsonArray>

using namespace Qt::StringLiterals;

ApiError ApiError::notFound()
{
    return {404, u"The requested record was not found."_s, u"not_found"_s, {}};
}

ApiError ApiError::unauthenticated()
{
    return {401, u"Unauthenticated."_s, u"unauthenticated"_s, {}};
}

ApiError ApiError::forbidden(const QString &message, const QString &code)
{
    return {403, message, code, {}};
}

ApiError ApiError::invalidField(const QString &field, const QString &text)
{
    QJsonObject errors;
    errors.insert(field, QJsonArray{text});
    return invalid(errors);
}

ApiError ApiError::invalid(const QJsonObject &errors)
{
    QString first = u"The given data was invalid."_s;
    if (!errors.isEmpty()) {
        const QJsonArray texts = errors.begin()->toArray();
        if (!texts.isEmpty())
            first = texts.first().toString();
    }
    return {422, first, u"validation_failed"_s, errors};
}

ApiReply ApiReply::message(const QString &text)
{
    return ok(QJsonObject{{u"message"_s, text}});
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
    for (const auto &[key, value] : request.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}
