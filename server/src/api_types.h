#pragma once

#include "message_language.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <optional>

// A failure that ends a request: thrown by handlers, turned into the JSON error reply
// {message, errors?, code?} by the server.
struct ApiError
{
    int status = 500;
    MessageLanguage::Text message;
    QString code;
    QJsonObject errors;
    int retryAfterSeconds = 0; // sent as Retry-After when above 0

    static ApiError notFound();
    static ApiError unauthenticated();
    static ApiError forbidden(const MessageLanguage::Text &message, const QString &code);
    // 422 with a single field error; the message is the first error, as the client shows it.
    static ApiError invalidField(const QString &field, const MessageLanguage::Text &text);
    // 422 with the errors of several fields; `first` is the one the client shows.
    static ApiError invalid(const QJsonObject &errors, const MessageLanguage::Text &first);
};

// The result of a handler: `data` is sent wrapped as {"data": ...}; a long reply can come already
// written as JSON in `json`, which then stands for `data`.
struct ApiReply
{
    int status = 200;
    QJsonValue data;
    QByteArray json;

    static ApiReply ok(const QJsonValue &data) { return {200, data, {}}; }
    static ApiReply okJson(QByteArray json) { return {200, {}, std::move(json)}; }
    static ApiReply created(const QJsonValue &data) { return {201, data, {}}; }
    static ApiReply message(const MessageLanguage::Text &text);
};

// What a handler reads of a request, copied out of the HTTP layer so that the handler can run on
// a worker thread while the connection's own request object moves on.
struct HttpRequestData
{
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;

    static HttpRequestData of(const QHttpServerRequest &request);
};

struct RequestContext
{
    const HttpRequestData &http;
    QList<qint64> ids; // the numeric path segments, in path order
    QJsonObject body;  // the JSON body, empty when there is none
    QUrlQuery query;
    qint64 userId = 0; // set for every route that needs a token
    qint64 tokenId = 0;
    std::optional<qint64> clinicId; // set for every route that works inside a clinic

    qint64 id(int index = 0) const { return ids.value(index); }
    qint64 clinic() const { return clinicId.value_or(0); }
};

// A request header by name, ignoring letter case.
QByteArray requestHeader(const HttpRequestData &request, const QByteArray &name);

using ApiHandler = std::function<ApiReply(RequestContext &)>;
