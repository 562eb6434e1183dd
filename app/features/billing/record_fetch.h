#pragma once

#include "core/api/api_exception.h"
#include "core/models/json_read.h"
#include "core/network/http_client.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The records of a list reply, or the failure of the request or of reading it.
template<typename T>
struct Loaded
{
    std::optional<QList<T>> records;
    std::optional<ApiException> failure;
};

// The failure when there is no server client to ask.
inline ApiException unreachable()
{
    return ApiException(ApiText::cannotConnect.toString(),
                        std::nullopt,
                        ApiText::offlineCode.toString());
}

// GETs a list of records (a list, or null for none); a reply of another shape, or an element
// that is no record, is a failure like a failed request.
template<typename T>
QCoro::Task<Loaded<T>> fetchRecords(QPointer<HttpClient> api, QString path)
{
    Loaded<T> loaded;
    try {
        if (!api)
            throw unreachable();
        const QJsonValue reply = co_await api->get(std::move(path));
        try {
            loaded.records = JsonRead::recordList<T>(reply, QLatin1StringView("list"));
        } catch (const ModelFormatError &) {
            throw ApiException(ApiText::unexpectedReply.toString(),
                               std::nullopt,
                               ApiText::formatCode.toString());
        }
    } catch (const ApiException &error) {
        loaded.failure = error;
    }
    co_return loaded;
}
