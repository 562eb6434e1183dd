/*
 * Builds the ApiException values that reads hand back when there is no client or the reply is
 * unreadable. It also wraps readObject into fetchObject through the generic fetch template.
 */
#include "data/server_reads.h"

#include "core/api/app_log.h"

ApiException unreachable()
{
    return ApiException(ApiText::cannotConnect.toString(),
                        std::nullopt,
                        ApiText::offlineCode.toString());
}

ApiException unexpectedReply()
{
    return ApiException(ApiText::unexpectedReply.toString(),
                        std::nullopt,
                        ApiText::formatCode.toString());
}

ApiException unexpectedReply(const ModelFormatError &error)
{
    // The reader's detail goes only to the log; the returned exception carries just the general
    // text and the format code.
    qCWarning(lcApi, "unexpected reply: %s", error.what());
    return unexpectedReply();
}

namespace {

QJsonObject readObject(const QJsonValue &reply)
{
    if (!reply.isObject())
        throw ModelFormatError(QStringLiteral("the reply is not an object"));
    return reply.toObject();
}

} // namespace

QCoro::Task<LoadedObject> fetchObject(QPointer<HttpClient> api, QString path, GetOptions options)
{
    return fetch<QJsonObject>(std::move(api), std::move(path), std::move(options), &readObject);
}
