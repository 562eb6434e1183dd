#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

class QTcpServer;
class QTcpSocket;

// A scriptable HTTP/1.1 server on 127.0.0.1 for tests of code that talks to the practice
// server. It is rooted at "/api", like the real one: point the client at baseUrl() and script
// replies by method and by the path below "/api", exactly as the client's calls write it.
//
//     LoopbackHttpServer server;
//     QVERIFY(server.listen());
//     server.on("GET", u"/patients"_s, ScriptedReply::json(200, QJsonObject{{u"data"_s, list}}));
//     server.once("POST", u"/appointments"_s, ScriptedReply::json(422, errors));
//     server.on("GET", u"/slow"_s, ScriptedReply::json(200, {}).after(500ms));
//     ... run the client against server.baseUrl() ...
//     QCOMPARE(server.requests().size(), 1);
//     QCOMPARE(server.lastRequest().header("x-clinic-id"), "7");
//
// Unscripted requests get 404 with {"message": "no reply scripted"}, so a test fails loudly
// rather than passing by accident. Every request is logged (method, path, query, headers, body)
// before it is answered. Each reply closes its connection. Link `quillara_test_support`.
struct RecordedRequest
{
    QByteArray method;
    // Below "/api", percent-decoded: "/patients/7".
    QString path;
    // The query exactly as it came, still percent-encoded: "phone=%2B963...".
    QByteArray rawQuery;
    // The query entries in the order sent, percent-decoded ("+" is kept as "+").
    QList<std::pair<QString, QString>> query;
    // Header names in lower case.
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The value of a query entry, or nothing when it was not sent.
    std::optional<QString> queryValue(const QString &name) const;
};

struct ScriptedReply
{
    int status = 200;
    QByteArray reasonPhrase;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> extraHeaders;
    // Wait this long before answering (to exercise the client's receive time limit).
    std::chrono::milliseconds delay{0};
    // Never answer; the connection stays open until the server goes away.
    bool hang = false;
    // Close the connection without any reply.
    bool drop = false;

    static ScriptedReply json(int status, const QJsonValue &value);
    static ScriptedReply raw(int status, QByteArray body, QByteArray contentType);
    static ScriptedReply html(int status, QByteArray body);
    static ScriptedReply hangUp();
    static ScriptedReply silence();
    static ScriptedReply redirect(int status, QByteArray location);

    ScriptedReply after(std::chrono::milliseconds wait) const;
    ScriptedReply withHeader(QByteArray name, QByteArray value) const;
};

class LoopbackHttpServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackHttpServer)

public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit LoopbackHttpServer(QObject *parent = nullptr);
    ~LoopbackHttpServer() override;

    // Listens on 127.0.0.1 on a free port.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>/api".
    QString baseUrl() const;

    // The reply to every request of this method and path, until replaced.
    void on(const QByteArray &method, const QString &path, ScriptedReply reply);
    // A reply used once, ahead of the one set with on(); several queue up in order.
    void once(const QByteArray &method, const QString &path, ScriptedReply reply);
    // Decides every request that no once() or on() reply matches.
    void setFallback(Handler handler);
    void clearScript();

    const QList<RecordedRequest> &requests() const { return m_requests; }
    RecordedRequest lastRequest() const;
    qsizetype requestCount() const { return m_requests.size(); }
    void clearLog() { m_requests.clear(); }
    // Runs the event loop until `count` requests have been logged or the time is up.
    bool waitForRequests(qsizetype count, std::chrono::milliseconds limit = std::chrono::seconds(5));

Q_SIGNALS:
    void requestReceived(const RecordedRequest &request);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const RecordedRequest &request);
    ScriptedReply replyFor(const RecordedRequest &request);
    static QByteArray routeKey(const QByteArray &method, const QString &path);

    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QByteArray, ScriptedReply> m_routes;
    QHash<QByteArray, QList<ScriptedReply>> m_queued;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
};
