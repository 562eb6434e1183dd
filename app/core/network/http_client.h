#pragma once

#include "core/network/json_body.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <utility>

// Query parameters of a request, sent in the order given. Values are plain text; write numbers
// and dates in their wire form (ASCII digits). Values are percent-encoded on the way out, so a
// "+" of a telephone number reaches the server as "+".
using ApiQuery = QList<std::pair<QString, QString>>;

// Not an aggregate on purpose: g++ 12 destroys a braced aggregate temporary that is an argument
// of a co_await expression twice, so `co_await api->get(path, {.query = q})` would free `q` twice.
// Write `co_await api->get(path, GetOptions(query))`, or fill a named GetOptions and move it in.
struct GetOptions
{
    GetOptions() = default;
    explicit GetOptions(ApiQuery query, bool fresh = false)
        : query(std::move(query))
        , fresh(fresh)
    {}

    ApiQuery query;
    // Always ask the server (the cache is still the fallback when it cannot be reached), and never
    // turn the offline flag on because of this read.
    bool fresh = false;
};

// The server client as screens see it. Paths are relative to the server's base address and begin
// with "/"; build identifiers into them from integers. Every call's failure is an ApiException.
//
//     ApiQuery query{{u"per_page"_s, u"50"_s}};
//     const QJsonValue page = co_await api->get(u"/patients"_s, GetOptions(std::move(query)));
//     const QJsonObject body{{u"date"_s, u"2026-01-31"_s}};
//     co_await api->post(u"/appointments"_s, body);
//     co_await api->deleteResource(u"/appointments/"_s + QString::number(id));
class HttpClient : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpClient)

public:
    using QObject::QObject;
    ~HttpClient() override = default;

    // The reply, with a {"data": ...} envelope unwrapped; served from the read cache while offline.
    virtual QCoro::Task<QJsonValue> get(QString path, GetOptions options = {}) = 0;
    // A POST with `data` as JSON body; without data the request has no body.
    virtual QCoro::Task<QJsonValue> post(QString path, std::optional<QJsonValue> data = std::nullopt)
        = 0;
    virtual QCoro::Task<QJsonValue> put(QString path, QJsonValue data) = 0;
    // A PUT whose body keeps its keys in the order they were added (a form's fields as the user
    // sees them); a client that cannot keep the order sends the same members sorted.
    virtual QCoro::Task<QJsonValue> putBody(QString path, JsonBody body)
    {
        return put(std::move(path), body.toObject());
    }
    // The DELETE of a resource ("delete" itself is a C++ keyword).
    virtual QCoro::Task<QJsonValue> deleteResource(QString path) = 0;
    // A multipart POST with one field, "image": the file's content under its own file name.
    virtual QCoro::Task<QJsonValue> upload(QString path, QString filePath) = 0;
    // The server's base address, against which the server's picture paths are resolved.
    virtual QString baseUrl() const { return {}; }
};
