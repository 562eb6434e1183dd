// The server client against servers that misbehave: a connection that closes under a write, a
// reply that trickles, a reply far too large, a 401 for the session's token; and the files the
// client leaves on disk.
#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/auth/preferences.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"

#include "loopback_http_server.h"
#include "net_test_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// A bare HTTP/1.1 server that keeps connections alive and lets each test decide how to answer
// every request it reads (by its request line).
class RawServer final : public QObject
{
public:
    using Answer = std::function<void(QTcpSocket *, const QByteArray &requestLine)>;

    explicit RawServer(Answer answer)
        : m_answer(std::move(answer))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    QString baseUrl() const { return u"http://127.0.0.1:%1/api"_s.arg(m_server.serverPort()); }

    QList<QByteArray> requestLines;
    int connections = 0;

    static void answerJson(QTcpSocket *socket, const QByteArray &body)
    {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            const qsizetype at = head.toLower().indexOf("content-length:");
            qint64 length = 0;
            if (at >= 0)
                length = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            buffer.remove(0, end + 4 + length);
            const QByteArray line = head.left(head.indexOf("\r\n"));
            requestLines.append(line);
            m_answer(socket, line);
        }
    }

    QTcpServer m_server;
    Answer m_answer;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

struct Client
{
    explicit Client(const QString &baseUrl)
    {
        auto source = std::make_unique<FakeConnectivity>();
        offline = new OfflineController(std::move(source), u"localhost"_s);
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(folder.path()), offline);
        MemoryApiBaseStore store(baseUrl);
        api->loadBaseUrl(store);
    }

    QTemporaryDir folder;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;
};

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

} // namespace

class TestApiClientHostile final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesAreNeverSentTwice();
    void tricklingRepliesEnd();
    void oversizedRepliesAreRefused();
    void rejectedTokenEndsTheSession();
    void filesAreTheUsersOnly();
};

void TestApiClientHostile::writesAreNeverSentTwice()
{
    // The first request is answered and its connection kept; the POST that follows on it is
    // met with a close before any answer, as a server does that drops idle connections. The
    // network layer would send it again on a new connection.
    RawServer server([](QTcpSocket *socket, const QByteArray &line) {
        if (line.startsWith("GET"))
            RawServer::answerJson(socket, R"({"data":[]})");
        else if (line.startsWith("POST /api/patients"))
            socket->abort();
        else
            RawServer::answerJson(socket, R"({"data":{"id":1}})");
    });
    Client client(server.baseUrl());
    QVERIFY(awaitCall(client.api->get(u"/patients"_s)).value);
    const CallOutcome write = awaitCall(client.api->post(u"/patients"_s, QJsonObject{}));
    QVERIFY(write.error);
    QCOMPARE(server.requestLines.count("POST /api/patients HTTP/1.1"), 1);
}

void TestApiClientHostile::tricklingRepliesEnd()
{
    // A header, then a byte of body every 100 ms: never silent long enough for the receive limit.
    RawServer server([](QTcpSocket *socket, const QByteArray &) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000"
                      "\r\n\r\n");
        auto *drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write(" "); });
        drip->start(100);
    });
    Client client(server.baseUrl());
    HttpTimeouts limits = client.api->timeouts();
    limits.receive = 5s;
    limits.total = 600ms;
    client.api->setTimeouts(limits);
    QElapsedTimer clock;
    clock.start();
    const CallOutcome read = awaitCall(client.api->get(u"/patients"_s));
    QVERIFY(read.error);
    QVERIFY(read.error->isOffline());
    QVERIFY2(clock.elapsed() < 4000, "the whole-exchange limit ended the request");
}

void TestApiClientHostile::oversizedRepliesAreRefused()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    const QByteArray huge = R"({"data":{"app_version":")" + QByteArray(17 << 20, 'x') + R"("}})";
    server.on("GET", u"/lookups/settings"_s, ScriptedReply::raw(200, huge, "application/json"));
    Client client(server.baseUrl());
    const CallOutcome read = awaitCall(client.api->get(u"/lookups/settings"_s));
    QVERIFY(read.error);
    QCOMPARE(read.error->code(), ApiText::tooLargeCode.toString());
    QVERIFY(!read.error->isOffline());
    // The server answered: the program is not offline, and nothing went into the cache.
    QVERIFY(!client.offline->isOffline());
    QCOMPARE(QDir(client.folder.path() + u"/api_cache"_s).entryList(QDir::Files).size(), 0);
}

void TestApiClientHostile::rejectedTokenEndsTheSession()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.on("GET", u"/patients"_s, ScriptedReply::json(401, QJsonObject{{u"message"_s, u"x"_s}}));
    Client client(server.baseUrl());
    QSignalSpy rejected(client.api.get(), &ApiClient::sessionRejected);

    // Without a token a 401 says nothing about a session.
    QVERIFY(awaitCall(client.api->get(u"/patients"_s)).error);
    QCOMPARE(rejected.count(), 0);

    client.api->setToken(u"t"_s);
    const CallOutcome read = awaitCall(client.api->get(u"/patients"_s));
    QCOMPARE(read.error->statusCode(), 401);
    QCOMPARE(rejected.count(), 1);

    // A reply to the token of an earlier session says nothing about the current one.
    server.on("GET",
              u"/slow"_s,
              ScriptedReply::json(401, QJsonObject{{u"message"_s, u"x"_s}}).after(200ms));
    CallOutcome late;
    auto task = NetTest::capture(client.api->get(u"/slow"_s), &late);
    client.api->setToken(u"another"_s);
    QTRY_VERIFY(late.error);
    QCOMPARE(rejected.count(), 1);
}

void TestApiClientHostile::filesAreTheUsersOnly()
{
    const mode_t previous = ::umask(022);
    QTemporaryDir home;
    {
        ApiCache cache(home.path());
        QCoro::waitFor(cache.init());
        QCoro::waitFor(cache.write(u"GET /patients"_s, QJsonObject{{u"name"_s, u"Lina"_s}}));
        const QString folder = home.path() + u"/api_cache"_s;
        QCOMPARE(modeOf(folder), mode_t(0700));
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(modeOf(folder + u'/' + files.first()), mode_t(0600));
    }
    {
        Preferences preferences(home.path() + u"/prefs.ini"_s);
        preferences.setText(PreferenceKeys::clinicId, u"7"_s);
        QCOMPARE(modeOf(home.path() + u"/prefs.ini"_s), mode_t(0600));
    }
    ::umask(previous);
}

QTEST_GUILESS_MAIN(TestApiClientHostile)
#include "tst_api_client_hostile.moc"
