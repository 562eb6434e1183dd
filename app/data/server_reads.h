#pragma once

#include "core/api/api_exception.h"
#include "core/models/json_read.h"
#include "core/network/http_client.h"
#include "core/utils/off_thread.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

// The reads a page's load makes of the server, with the failure handed back as a value: a load
// that reads several things decides for itself which failure counts, and the page applies the
// outcome only after it has checked that it still exists.
//
//     Fetched<QList<Patient>> loaded = co_await fetch(m_api, u"/patients"_s, options, &read);
//     if (!guard || !m_load.isNewest(ticket))                  // PageLoad, data/page_load.h
//         co_return;
//     if (const std::optional<ApiException> flash = m_load.take(std::move(loaded), m_rows))
//         showAppFlash(this, *flash);

// The failure when there is no server client to ask.
ApiException unreachable();
// The failure of a reply of another shape than the one asked for. Its code is "format": the
// user reads the general failure text, the message is for the log.
ApiException unexpectedReply();
// The same for a reply the reader could not read; `error`'s detail is kept for the log.
ApiException unexpectedReply(const ModelFormatError &error);

// What one read brought: the value read, or why there is none.
template<typename Value>
struct Fetched
{
    std::optional<Value> value;
    std::optional<ApiException> failure;
};

// The records of a list reply, and an object reply.
template<typename T>
using Loaded = Fetched<QList<T>>;
using LoadedObject = Fetched<QJsonObject>;

namespace ServerReadsDetail {
// A list reply of more records than this is read off the interface thread: reading it there
// would keep the window from answering input for as long as the records take.
constexpr qsizetype largeReply = 128;

inline bool isLarge(const QJsonValue &reply)
{
    return reply.isArray() && reply.toArray().size() > largeReply;
}

// Reads `reply` and lets it go here, so that a large one is also freed on the reading thread.
template<typename Value>
Fetched<Value> readReply(QJsonValue reply, Value (*read)(const QJsonValue &reply))
{
    Fetched<Value> fetched;
    try {
        fetched.value = read(reply);
    } catch (const ModelFormatError &error) {
        fetched.failure = unexpectedReply(error);
    }
    reply = QJsonValue();
    return fetched;
}
} // namespace ServerReadsDetail

// GETs `path` and reads the reply with `read`. Every failure comes back in `failure`: no server
// client as unreachable(), a reply `read` cannot read (ModelFormatError) as unexpectedReply().
// A long list is read on a worker thread, so `read` touches nothing but the reply; the task
// resumes on the caller's thread. Touches no widget, so the page's own guard is the one to check
// when it resumes.
template<typename Value>
QCoro::Task<Fetched<Value>> fetch(QPointer<HttpClient> api,
                                  QString path,
                                  GetOptions options,
                                  Value (*read)(const QJsonValue &reply))
{
    Fetched<Value> fetched;
    try {
        if (!api)
            throw unreachable();
        QJsonValue reply = co_await api->get(std::move(path), std::move(options));
        if (ServerReadsDetail::isLarge(reply)) {
            QFuture<Fetched<Value>> reading = offThread([reply = std::move(reply), read]() mutable {
                return ServerReadsDetail::readReply(std::move(reply), read);
            });
            fetched = co_await reading;
        } else {
            fetched = ServerReadsDetail::readReply(std::move(reply), read);
        }
    } catch (const ApiException &error) {
        fetched.failure = error;
    }
    co_return fetched;
}

// GETs a list of records (a list, or null for none); a reply of another shape, or an element
// that is no record, is a failure like a failed request.
template<typename T>
QCoro::Task<Loaded<T>> fetchRecords(QPointer<HttpClient> api, QString path)
{
    return fetch<QList<T>>(std::move(api), std::move(path), {}, [](const QJsonValue &reply) {
        return JsonRead::recordList<T>(reply, QLatin1StringView("list"));
    });
}

// GETs one object ("/analytics" with a period, say); a reply that is no object is a failure.
QCoro::Task<LoadedObject> fetchObject(QPointer<HttpClient> api,
                                      QString path,
                                      GetOptions options = {});

namespace ServerReadsDetail {
template<typename T>
bool holdsNothing(const QList<T> &held)
{
    return held.isEmpty();
}
template<typename T>
bool holdsNothing(const std::optional<T> &held)
{
    return !held;
}
} // namespace ServerReadsDetail

// Takes a read's outcome into what a page holds (a list, or an optional value). A value
// replaces what is held and forgets the last failure; a failure is remembered in `error` and
// what is held stays. Gives back the failure to raise as a flash when something is held: the
// page goes on showing it, and the error panel is only for a page that has nothing to show.
template<typename Value, typename Held>
std::optional<ApiException> takeOutcome(Fetched<Value> outcome,
                                        Held &held,
                                        std::optional<ApiException> &error)
{
    if (outcome.value) {
        held = std::move(*outcome.value);
        error.reset();
        return std::nullopt;
    }
    error = outcome.failure;
    if (ServerReadsDetail::holdsNothing(held))
        return std::nullopt;
    return outcome.failure;
}
