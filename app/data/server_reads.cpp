#include "data/server_reads.h"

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

QCoro::Task<LoadedObject> fetchObject(QPointer<HttpClient> api, QString path, GetOptions options)
{
    LoadedObject loaded;
    try {
        if (!api)
            throw unreachable();
        const QJsonValue reply = co_await api->get(std::move(path), std::move(options));
        if (!reply.isObject())
            throw unexpectedReply();
        loaded.object = reply.toObject();
    } catch (const ApiException &error) {
        loaded.failure = error;
    }
    co_return loaded;
}

std::optional<ApiException> takeOutcome(LoadedObject outcome,
                                        std::optional<QJsonObject> &held,
                                        std::optional<ApiException> &error)
{
    if (outcome.object) {
        held = std::move(outcome.object);
        error.reset();
        return std::nullopt;
    }
    error = outcome.failure;
    if (!held)
        return std::nullopt;
    return outcome.failure;
}
