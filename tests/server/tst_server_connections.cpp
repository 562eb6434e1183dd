// The connection rules of the practice server, spoken over raw sockets: what a hostile or broken
// client can hold open, and what it cannot smuggle past the size limits.
#include "server_fixture.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every limit in makeServer uses this value, so the timing checks compare against it. The waits
// below use multiples of it, such as shortTimeout * 6 = 2400 ms, to leave room past a 400 ms
// limit.
constexpr int shortTimeout = 400;

// Builds a server whose header, body, idle and first-request limits all equal shortTimeout, so
// stalled or silent connections close within a test's wait. The connection cap defaults to 64, and
// a test can lower it.
std::unique_ptr<ServerFixture> makeServer(int maxConnections = 64)
{
    // The lambda captures maxConnections by value and edits the ServerConfig that the fixture
    // passes to it.
    return std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [=](ServerConfig &config) {
        config.connectionLimits.headerTimeoutMs = shortTimeout;
        config.connectionLimits.bodyTimeoutMs = shortTimeout;
        config.connectionLimits.idleTimeoutMs = shortTimeout;
        config.connectionLimits.firstRequestMs = shortTimeout;
        config.connectionLimits.maxConnections = maxConnections;
    });
}

// A bare TCP client for sending bytes no well-formed HTTP client would send, and for seeing when
// the server hangs up. It connects in its constructor, and callers must check connected before
// they send.
struct RawConnection
{
    explicit RawConnection(const ServerFixture &server)
    {
        // Connects to the loopback address on the port of the fixture's base URL. The cast narrows
        // the int port to the quint16 that connectToHost takes.
        socket.connectToHost(u"127.0.0.1"_s, static_cast<quint16>(server.base().port()));
        // Blocks for up to 2000 ms. A failure only leaves connected false, so each test has to
        // QVERIFY it.
        connected = socket.waitForConnected(2000);
    }

    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // flush pushes the bytes to the socket at once, so the server has them even when the test
        // next only waits.
        socket.flush();
    }

    // Everything the server writes until it closes the connection (or the wait runs out).
    QByteArray readUntilClosed(int waitMs = 3000)
    {
        QByteArray all;
        QElapsedTimer clock;
        clock.start();
        // The loop ends when the socket leaves ConnectedState or when waitMs has passed, whichever
        // comes first. An empty result means the server wrote nothing before closing.
        while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < waitMs) {
            QTest::qWait(20); // the server answers from this thread's event loop
            all += socket.readAll();
        }
        // One last read picks up bytes that arrived together with the close, after the loop saw
        // the state change.
        all += socket.readAll();
        return all;
    }

    // One answer's bytes, waiting until its declared body has come.
    QByteArray readAnswer(int waitMs = 3000)
    {
        QByteArray all;
        QElapsedTimer clock;
        clock.start();
        // Polls every 20 ms and returns whatever has come when waitMs runs out. Unlike
        // readUntilClosed it does not wait for a close, so a keep-alive test can read one answer
        // and then send the next request on the same socket.
        while (clock.elapsed() < waitMs) {
            QTest::qWait(20); // the server answers from this thread's event loop
            all += socket.readAll();
            // Until the blank line that ends the head has arrived, the head cannot be parsed, so
            // the loop keeps reading.
            const qsizetype end = all.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            // The search runs on a lowercased copy so any spelling of the header name matches.
            // toLower keeps the length, so positions found in the copy also hold in all.
            const qsizetype at = all.toLower().indexOf("content-length:");
            const qsizetype stop = all.indexOf("\r\n", at);
            // 15 is the length of "content-length:". The value is the text between that and the
            // line's CRLF, so "Content-Length: 42\r\n" gives 42 after trimming.
            const qint64 length = all.mid(at + 15, stop - at - 15).trimmed().toLongLong();
            // A whole answer is the head, the 4-byte blank line and the body. With the blank line
            // at offset 100 and a length of 42, 146 bytes are needed.
            if (all.size() >= end + 4 + length)
                break;
        }
        return all;
    }

    // Any state other than connected counts as closed. The socket only notices the server's close
    // when the event loop runs, which is why the tests wait before calling this.
    bool closed() const { return socket.state() != QAbstractSocket::ConnectedState; }

    QTcpSocket socket;
    bool connected = false;
};

int statusOf(const QByteArray &answer)
{
    // The status code is bytes 9 to 11 of a line such as "HTTP/1.1 408 Request Timeout". An answer
    // that does not start with "HTTP/1.", an empty one included, gives 0, which matches no
    // expected status.
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

// A header's value in an answer's head, empty when it has none.
QByteArray headerOf(const QByteArray &answer, const QByteArray &name)
{
    const QByteArray head = answer.left(answer.indexOf("\r\n\r\n"));
    // Splits on '\n' alone, so each line keeps its '\r'; trimming the value removes it. Names
    // compare case-insensitively and the first matching line wins. colon > 0 skips lines that have
    // no colon or that start with one.
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

} // namespace

// Each slot builds its own server, so connections one test leaves open or gets refused never count
// against another test's cap.
class TestServerConnections final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ambiguousLengthsAreRefused_data();
    void ambiguousLengthsAreRefused();
    void bytesThatAreNotHttpClose();
    void stalledRequestsTimeOut_data();
    void stalledRequestsTimeOut();
    void idleConnectionsClose();
    void keepAliveAndClose_data();
    void keepAliveAndClose();
    void connectionsAboveTheCapAreRefused();
    void oneClientCannotHoldEveryConnection();
    void pipelinedAnswersKeepTheirOrder();
};

void TestServerConnections::ambiguousLengthsAreRefused_data()
{
    // Each row holds header lines added to a login POST whose body is "{}", and the status the
    // server must send before closing. Repeated lengths are refused even when they agree, length
    // together with chunked is refused, chunked alone gets 411, and a signed number is refused.
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    QTest::newRow("two lengths") << QByteArray("Content-Length: 2\r\nContent-Length: 200000000\r\n")
                                 << 400;
    QTest::newRow("two equal lengths")
        << QByteArray("Content-Length: 2\r\nContent-Length: 2\r\n") << 400;
    QTest::newRow("length and chunked")
        << QByteArray("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") << 400;
    QTest::newRow("chunked alone") << QByteArray("Transfer-Encoding: chunked\r\n") << 411;
    QTest::newRow("signed length") << QByteArray("Content-Length: +2\r\n") << 400;
}

void TestServerConnections::ambiguousLengthsAreRefused()
{
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    const auto server = makeServer();
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    // The body is always the two bytes "{}", so the rows' length of 2 fits it. The 200000000 row
    // checks that the server judges the headers instead of waiting for that many bytes.
    raw.send("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
             + headers + "\r\n{}");
    // readUntilClosed returns once the server hangs up, so the closed() check after it confirms
    // that a refused request also ends the connection.
    const QByteArray answer = raw.readUntilClosed();
    QCOMPARE(statusOf(answer), status);
    QVERIFY(raw.closed());
}

void TestServerConnections::bytesThatAreNotHttpClose()
{
    const auto server = makeServer();
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    // The first bytes of a TLS client hello.
    raw.send(QByteArray::fromHex("160301020001"));
    QElapsedTimer clock;
    clock.start();
    // An empty answer means the server writes no HTTP status at all for bytes that are not HTTP.
    QCOMPARE(raw.readUntilClosed(), QByteArray());
    QVERIFY(raw.closed());
    QVERIFY(clock.elapsed() < shortTimeout); // at once, not by a time-out

    RawConnection garbled(*server);
    // A well-formed request line with an unknown protocol version gets a 400 answer, unlike the
    // raw bytes above, which got nothing.
    garbled.send("GET /api/lookups/settings HTTP/9.9\r\n\r\n");
    QCOMPARE(statusOf(garbled.readUntilClosed()), 400);
}

void TestServerConnections::stalledRequestsTimeOut_data()
{
    // The "half a header" row stops in the middle of a header line. The "half a body" row declares
    // 40 bytes but sends fewer. The first runs into the header limit and the second into the body
    // limit.
    QTest::addColumn<QByteArray>("partial");
    QTest::newRow("half a header") << QByteArray("GET /api/lookups/settings HTTP/1.1\r\nHost:");
    QTest::newRow("half a body") << QByteArray("POST /api/auth/login HTTP/1.1\r\nHost: x\r\n"
                                               "Content-Type: application/json\r\n"
                                               "Content-Length: 40\r\n\r\n{\"email\":");
}

void TestServerConnections::stalledRequestsTimeOut()
{
    QFETCH(QByteArray, partial);
    const auto server = makeServer();
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    raw.send(partial);
    // Waits up to six times the limit. The answer must be 408, followed by a close.
    QCOMPARE(statusOf(raw.readUntilClosed(shortTimeout * 6)), 408);
    QVERIFY(raw.closed());
}

void TestServerConnections::idleConnectionsClose()
{
    const auto server = makeServer();
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    // The client sends nothing at all, and the server must close within the wait without writing a
    // byte.
    QCOMPARE(raw.readUntilClosed(shortTimeout * 6), QByteArray());
    QVERIFY(raw.closed());
}

void TestServerConnections::keepAliveAndClose_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<QByteArray>("connection");
    QTest::addColumn<bool>("staysOpen");
    // An empty value means the answer must carry no Connection header, because headerOf returns
    // empty when the header is missing.
    QTest::addColumn<QByteArray>("answerSays"); // the answer's Connection header
    // HTTP/1.1 stays open unless the request asks to close. HTTP/1.0 closes unless it asks for
    // keep-alive.
    QTest::newRow("1.1") << QByteArray("1.1") << QByteArray() << true << QByteArray();
    QTest::newRow("1.1 close") << QByteArray("1.1") << QByteArray("Connection: close\r\n") << false
                               << QByteArray("close");
    QTest::newRow("1.0") << QByteArray("1.0") << QByteArray() << false << QByteArray("close");
    QTest::newRow("1.0 keep-alive") << QByteArray("1.0") << QByteArray("Connection: keep-alive\r\n")
                                    << true << QByteArray("keep-alive");
}

void TestServerConnections::keepAliveAndClose()
{
    QFETCH(QByteArray, version);
    QFETCH(QByteArray, connection);
    QFETCH(bool, staysOpen);
    QFETCH(QByteArray, answerSays);
    // Long enough not to close an idle connection while the test looks at it.
    const auto server
        = std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [](ServerConfig &config) {
              // Every other limit keeps the fixture's default.
              config.connectionLimits.idleTimeoutMs = 5000;
          });
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    // The row's Connection line, if there is one, goes just before the blank line that ends the
    // head.
    const QByteArray request = "GET /api/lookups/settings HTTP/" + version + "\r\nHost: x\r\n"
                               + connection + "\r\n";
    raw.send(request);
    const QByteArray answer = raw.readAnswer();
    QCOMPARE(statusOf(answer), 200);
    QCOMPARE(headerOf(answer, "Connection").toLower(), answerSays);
    // Gives the server 200 ms to close, if it is going to, before the state is checked.
    QTest::qWait(200);
    QCOMPARE(!raw.closed(), staysOpen);
    if (staysOpen) {
        // A second request on the same socket shows the connection is still served, not merely
        // open.
        raw.send(request);
        QCOMPARE(statusOf(raw.readAnswer()), 200);
    }
}

void TestServerConnections::connectionsAboveTheCapAreRefused()
{
    const auto server
        = std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [](ServerConfig &config) {
              // A cap of two. The other limits keep their defaults.
              config.connectionLimits.maxConnections = 2;
          });
    RawConnection first(*server);
    RawConnection second(*server);
    QVERIFY(first.connected && second.connected);
    // Lets the event loop accept the first two connections before the third one arrives.
    QTest::qWait(100);
    RawConnection third(*server);
    // The third connection gets 503 without sending anything.
    QCOMPARE(statusOf(third.readUntilClosed()), 503);

    // A closed connection frees its place.
    first.socket.disconnectFromHost();
    // Gives the server time to see the disconnect and free the place.
    QTest::qWait(200);
    RawConnection fourth(*server);
    fourth.send("GET /api/lookups/settings HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(statusOf(fourth.readAnswer()), 200);
}

void TestServerConnections::oneClientCannotHoldEveryConnection()
{
    const auto server
        = std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [](ServerConfig &config) {
              config.connectionLimits.maxPerAddress = 2;
              config.connectionLimits.firstRequestMs = shortTimeout;
              // The long idle limit keeps the served connection open while the silent one runs
              // into firstRequestMs.
              config.connectionLimits.idleTimeoutMs = 5000;
          });
    // One address gets its share of the cap, not all of it.
    RawConnection silent(*server);
    RawConnection served(*server);
    QVERIFY(silent.connected && served.connected);
    served.send("GET /api/lookups/settings HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(statusOf(served.readAnswer()), 200);
    RawConnection third(*server);
    // Refused with 503 because both places for the one address are taken.
    QCOMPARE(statusOf(third.readUntilClosed()), 503);

    // A connection that never sent anything goes soon; one that has been served stays.
    QCOMPARE(silent.readUntilClosed(shortTimeout * 6), QByteArray());
    QVERIFY(silent.closed());
    // The served connection is still open, because its 5000 ms idle limit has not yet run out.
    QVERIFY(!served.closed());
    // The place the silent connection freed is taken by this new one.
    RawConnection next(*server);
    next.send("GET /api/lookups/settings HTTP/1.1\r\nHost: x\r\n\r\n");
    QCOMPARE(statusOf(next.readAnswer()), 200);
}

void TestServerConnections::pipelinedAnswersKeepTheirOrder()
{
    // Several workers, and a sign-in whose digest takes far longer than the read behind it.
    const auto server
        = std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [](ServerConfig &config) {
              config.databasePath = config.dataDir + u"/practice.sqlite"_s;
              // 200000 iterations make the password check for the login far slower than the
              // settings read queued behind it.
              config.passwordIterations = 200000;
          });
    const ServerFixture::Account account = server->registerAccount();
    const QByteArray login = R"({"email":")" + account.email.toUtf8()
                             + R"(","password":"secret-pass"})";
    RawConnection raw(*server);
    QVERIFY(raw.connected);
    // Both requests go out in one write. The GET starts right after the login body, so the server
    // can only split the two by Content-Length.
    raw.send("POST /api/auth/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
             "Content-Length: "
             + QByteArray::number(login.size()) + "\r\n\r\n" + login
             + "GET /api/lookups/settings HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray both;
    // Polls until two "HTTP/1.1 200" status lines have arrived or 10000 ms have passed.
    for (int waited = 0; both.count("HTTP/1.1 200") < 2 && waited < 10000; waited += 20) {
        QTest::qWait(20);
        both += raw.socket.readAll();
    }
    // Searching from offset 1 skips the first answer's own status line, so this finds the start of
    // the second answer.
    const qsizetype second = both.indexOf("HTTP/1.1", 1);
    QVERIFY2(second > 0, both.constData());
    // The token belongs to the login answer and app_version to the settings answer, so these two
    // checks show the answers came back in request order.
    QVERIFY2(both.left(second).contains("\"token\""), both.constData());
    QVERIFY2(both.mid(second).contains("\"app_version\""), both.constData());
}

QTEST_GUILESS_MAIN(TestServerConnections)
#include "tst_server_connections.moc"
