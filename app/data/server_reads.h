#pragma once

#include "core/api/api_exception.h"
#include "core/models/json_read.h"
#include "core/network/http_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

// The reads a page's load makes of the server, with the failure handed back as a value: a load
// that reads several things decides for itself which failure counts, and the page applies the
// outcome only after it has checked that it still exists.
//
//     LoadedObject figures = co_await fetchObject(m_api, u"/analytics"_s, GetOptions(query));
//     if (!guard || serial != m_loadSerial)
//         co_return;
//     if (const std::optional<ApiException> flash = takeOutcome(std::move(figures), m_data, m_error))
//         showAppFlash(this, *flash);

// The failure when there is no server client to ask.
ApiException unreachable();
// The failure of a reply of another shape than the one asked for.
ApiException unexpectedReply();

// The records of a list reply, or the failure of the request or of reading it.
template<typename T>
struct Loaded
{
    std::optional<QList<T>> records;
    std::optional<ApiException> failure;
};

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
            throw unexpectedReply();
        }
    } catch (const ApiException &error) {
        loaded.failure = error;
    }
    co_return loaded;
}

// An object reply, or the failure of the request; a reply that is no object is a failure too.
struct LoadedObject
{
    std::optional<QJsonObject> object;
    std::optional<ApiException> failure;
};

// GETs one object ("/analytics" with a period, say).
QCoro::Task<LoadedObject> fetchObject(QPointer<HttpClient> api,
                                      QString path,
                                      GetOptions options = {});

// Takes a load's outcome into what a page holds. Records or an object replace what is held and
// forget the last failure; a failure is remembered in `error` and what is held stays. Gives back
// the failure to raise as a flash when something is held: the page goes on showing it, and the
// error panel is only for a page that has nothing to show.
std::optional<ApiException> takeOutcome(LoadedObject outcome,
                                        std::optional<QJsonObject> &held,
                                        std::optional<ApiException> &error);

template<typename T>
std::optional<ApiException> takeOutcome(Loaded<T> outcome,
                                        QList<T> &held,
                                        std::optional<ApiException> &error)
{
    if (outcome.records) {
        held = std::move(*outcome.records);
        error.reset();
        return std::nullopt;
    }
    error = outcome.failure;
    if (held.isEmpty())
        return std::nullopt;
    return outcome.failure;
}
