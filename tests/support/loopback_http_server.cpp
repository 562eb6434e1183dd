/*
 * Serves scripted HTTP replies on a localhost port. Each connection's bytes are buffered until the
 * headers and the Content-Length body have arrived; the request is then recorded with its path
 * stripped of the /api prefix and its query split into decoded pairs, and answered. The reply
 * comes from the first source that has one: a queued one-shot reply for that method and path, the
 * standing route, the fallback handler, or else a 404. ScriptedReply builders set the status,
 * body, headers and delay, or ask for a hang-up or for silence.
 */
#include "loopback_http_server.h"

#include "core/models/json_read.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Matches the "/api" ending of baseUrl, so routes are scripted without it.
const QByteArray apiPrefix = QByteArrayLiteral("/api");

// Used only when the reply gives no reason phrase of its own; codes not listed here get the word
// "Status".
QByteArray reasonFor(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

// The first pair with this name wins and later duplicates are ignored. "?a" yields a present but
// empty value, which differs from nullopt.
std::optional<QString> RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return std::nullopt;
}

ScriptedReply ScriptedReply::json(int status, const QJsonValue &value)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = JsonRead::jsonText(value);
    return reply;
}

ScriptedReply ScriptedReply::raw(int status, QByteArray body, QByteArray contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

ScriptedReply ScriptedReply::html(int status, QByteArray body)
{
    return raw(status, std::move(body), "text/html; charset=utf-8");
}

ScriptedReply ScriptedReply::hangUp()
{
    ScriptedReply reply;
    // The request is still recorded; the connection is then aborted, so no status line is sent.
    reply.drop = true;
    return reply;
}

ScriptedReply ScriptedReply::silence()
{
    ScriptedReply reply;
    // Nothing is written and the socket stays open, so the client waits until its own limit.
    reply.hang = true;
    return reply;
}

ScriptedReply ScriptedReply::redirect(int status, QByteArray location)
{
    ScriptedReply reply = raw(status, {}, "text/plain");
    reply.extraHeaders.append({"Location", std::move(location)});
    return reply;
}

// Returns a changed copy, so one base reply can be reused in several scripts.
ScriptedReply ScriptedReply::after(std::chrono::milliseconds wait) const
{
    ScriptedReply reply = *this;
    reply.delay = wait;
    return reply;
}

ScriptedReply ScriptedReply::withHeader(QByteArray name, QByteArray value) const
{
    ScriptedReply reply = *this;
    reply.extraHeaders.append({std::move(name), std::move(value)});
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

LoopbackHttpServer::~LoopbackHttpServer() = default;

bool LoopbackHttpServer::listen()
{
    // Port 0 lets the system pick a free port. port() and baseUrl() only make sense after this
    // succeeds.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackHttpServer::port() const
{
    return m_server->serverPort();
}

QString LoopbackHttpServer::baseUrl() const
{
    return u"http://127.0.0.1:"_s + QString::number(port()) + u"/api"_s;
}

// The method is upper-cased, so "get" and "GET" match. For example ("get", "/patients") gives "GET
// /patients".
QByteArray LoopbackHttpServer::routeKey(const QByteArray &method, const QString &path)
{
    return method.toUpper() + ' ' + path.toUtf8();
}

void LoopbackHttpServer::on(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    m_routes.insert(routeKey(method, path), std::move(reply));
}

void LoopbackHttpServer::once(const QByteArray &method, const QString &path, ScriptedReply reply)
{
    // A queued reply is chosen before the route for the same key. Each one is used once, in the
    // order it was added.
    m_queued[routeKey(method, path)].append(std::move(reply));
}

void LoopbackHttpServer::setFallback(Handler handler)
{
    m_fallback = std::move(handler);
}

void LoopbackHttpServer::clearScript()
{
    m_routes.clear();
    m_queued.clear();
    // Recorded requests stay. With no fallback, unmatched requests get a 404 again.
    m_fallback = {};
}

RecordedRequest LoopbackHttpServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest{} : m_requests.last();
}

bool LoopbackHttpServer::waitForRequests(qsizetype count, std::chrono::milliseconds limit)
{
    // Pumps events in 20 ms slices so the server's own sockets are read while it waits. The result
    // checks the count, not the deadline.
    const QDeadlineTimer deadline(limit);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_requests.size() >= count;
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Once the buffer is gone, readFrom ignores any later signal from this socket.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket *socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->readAll());

    // Incomplete headers wait for the next readyRead, which appends more bytes.
    const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 2)
        return;

    RecordedRequest request;
    request.method = requestLine.at(0);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(),
                                   line.mid(colon + 1).trimmed());
    }
    // Header names were lower-cased, so the lookup uses the lower-case name. With no length header
    // the body is empty. Example: headerEnd 100 and length 12 need 116 buffered bytes.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer->size() < headerEnd + 4 + length)
        return;
    request.body = buffer->mid(headerEnd + 4, length);
    // Dropping the buffer means the connection carries only this one request.
    m_buffers.remove(socket);

    const QByteArray target = requestLine.at(1);
    const qsizetype question = target.indexOf('?');
    QByteArray rawPath = question < 0 ? target : target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    for (const QByteArray &entry : request.rawQuery.split('&')) {
        if (entry.isEmpty())
            continue;
        const qsizetype equals = entry.indexOf('=');
        const QByteArray name = equals < 0 ? entry : entry.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : entry.mid(equals + 1);
        request.query.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    // Only "/api" or "/api/..." counts, so "/apiary" does not. "/api/a%20b" is recorded as "/a b".
    // "/other" becomes "(outside /api)/other", which no script for "/other" matches.
    const bool underApi = rawPath == apiPrefix || rawPath.startsWith(QByteArray(apiPrefix + '/'));
    request.path = QUrl::fromPercentEncoding(underApi ? rawPath.mid(apiPrefix.size()) : rawPath);
    if (!underApi)
        request.path.prepend(u"(outside /api)"_s);

    // Recorded and signalled before the reply is chosen, so hung or dropped requests still appear.
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    answer(socket, request);
}

ScriptedReply LoopbackHttpServer::replyFor(const RecordedRequest &request)
{
    const QByteArray key = routeKey(request.method, request.path);
    if (auto queued = m_queued.find(key); queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    if (auto route = m_routes.constFind(key); route != m_routes.constEnd())
        return *route;
    if (m_fallback)
        return m_fallback(request);
    return ScriptedReply::json(404, QJsonObject{{u"message"_s, u"no reply scripted"_s}});
}

void LoopbackHttpServer::answer(QTcpSocket *socket, const RecordedRequest &request)
{
    const ScriptedReply reply = replyFor(request);
    if (reply.hang)
        return;
    if (reply.drop) {
        socket->abort();
        return;
    }

    QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                          + (reply.reasonPhrase.isEmpty() ? reasonFor(reply.status)
                                                          : reply.reasonPhrase)
                          + "\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    // Each exchange ends the connection, which pairs with the one-request-per-buffer reading
    // above.
    response += "Connection: close\r\n";
    for (const auto &[name, value] : reply.extraHeaders)
        response += name + ": " + value + "\r\n";
    response += "\r\n" + reply.body;

    // A delayed send may fire after the client has closed and the socket has been deleted. The
    // guard then skips the write.
    const QPointer<QTcpSocket> target(socket);
    auto send = [target, response] {
        if (!target)
            return;
        target->write(response);
        target->disconnectFromHost();
    };
    if (reply.delay.count() > 0)
        QTimer::singleShot(reply.delay, this, send);
    else
        send();
}
