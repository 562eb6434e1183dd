/*
 * Starts the server, connects to it and signs in, in that order. start() launches the server over
 * the given database and learns its base URL from the first line the server prints. Client opens
 * one socket to that URL. Its send() writes a request and parses the reply's head and body out of
 * a buffer that persists between calls. signInDemo() logs in through a Client, and the DemoSession
 * it returns builds the headers that later requests carry.
 */
#pragma once

// What the practice server's benchmarks share: the server program started on a free loopback
// port over a database file with the demo practice, and one kept-alive HTTP/1.1 connection.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

// Passed to the server as the demo account's password and sent again in the login body, so both
// uses must stay the same value.
inline const QString benchPassword = u"bench-password-1"_s;

struct Server
{
    QProcess process;
    QUrl base;
};

inline bool start(Server &server, const QString &database, const QString &dataDir)
{
    server.process.setProgram(QStringLiteral(QUILLARA_BINARY_DIR "/quillara-server"));
    server.process.setArguments({u"--port"_s,
                                 u"0"_s,
                                 u"--db"_s,
                                 database,
                                 u"--data-dir"_s,
                                 dataDir,
                                 u"--seed-demo"_s,
                                 u"--demo-password"_s,
                                 benchPassword});
    server.process.start();
    // Waits up to 20 s for the first output, then reads only one line; without "listening on " in
    // it, start fails.
    if (!server.process.waitForReadyRead(20000))
        return false;
    const QString line = QString::fromUtf8(server.process.readLine()).trimmed();
    const qsizetype at = line.indexOf(u"listening on "_s);
    if (at < 0)
        return false;
    server.base = QUrl(line.mid(at + 13));
    return true;
}

// One kept-alive HTTP/1.1 connection, used from one thread.
class Client
{
public:
    bool open(const QUrl &base)
    {
        m_host = base.host().toUtf8();
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(base.host(), quint16(base.port()));
        return m_socket->waitForConnected(5000);
    }

    // The status and body of one request.
    std::pair<int, QByteArray> send(const QByteArray &method,
                                    const QByteArray &path,
                                    const QByteArray &headers,
                                    const QByteArray &body = {})
    {
        // Content-Length is always written, as 0 for a request without a body.
        m_socket->write(method + ' ' + path + " HTTP/1.1\r\nHost: " + m_host + "\r\n" + headers
                        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray head;
        // Bytes left over from an earlier reply are used first; each wait allows 10 s, and a
        // timeout yields status 0.
        while (!m_buffer.contains("\r\n\r\n")) {
            if (!m_socket->waitForReadyRead(10000))
                return {0, {}};
            m_buffer += m_socket->readAll();
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        head = m_buffer.left(end);
        // Drops the head and its blank-line separator, leaving the start of the body in the
        // buffer.
        m_buffer.remove(0, end + 4);
        qsizetype length = 0;
        // Reset for each reply, so one without Retry-After reports 0.
        m_retryAfter = 0;
        // Lines split on '\n' still end in '\r', which trimmed() removes; 15 and 12 are the header
        // names' lengths. With no Content-Length, the body is empty.
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
            else if (line.toLower().startsWith("retry-after:"))
                m_retryAfter = line.mid(12).trimmed().toInt();
        }
        while (m_buffer.size() < length) {
            if (!m_socket->waitForReadyRead(10000))
                return {0, {}};
            m_buffer += m_socket->readAll();
        }
        const QByteArray reply = m_buffer.left(length);
        // Anything past this body stays buffered for the next reply.
        m_buffer.remove(0, length);
        // In "HTTP/1.1 201 Created", characters 9 to 11 are "201".
        return {head.mid(9, 3).toInt(), reply};
    }

    // The last answer's Retry-After in seconds, 0 when it had none.
    int lastRetryAfter() const { return m_retryAfter; }

private:
    QByteArray m_host;
    int m_retryAfter = 0;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// The demo account's session: its token and its first clinic, or an empty token.
struct DemoSession
{
    QByteArray token;
    qint64 user = 0;
    qint64 clinic = 0;

    // The headers of a request in that clinic.
    QByteArray headers() const
    {
        // Each line ends in CRLF, so send() can append further headers.
        return "Authorization: Bearer " + token + "\r\nX-Clinic-Id: " + QByteArray::number(clinic)
               + "\r\n";
    }
};

inline DemoSession signInDemo(Client &client)
{
    const QByteArray login = QJsonDocument(QJsonObject{{u"email"_s, u"demo@quillara.test"_s},
                                                       {u"password"_s, benchPassword}})
                                 .toJson(QJsonDocument::Compact);
    const auto [status, reply] = client.send("POST",
                                             "/api/auth/login",
                                             "Content-Type: application/json\r\n",
                                             login);
    const QJsonObject data = QJsonDocument::fromJson(reply).object().value(u"data"_s).toObject();
    const QJsonObject user = data.value(u"user"_s).toObject();
    DemoSession session;
    if (status != 200)
        return session;
    session.token = data.value(u"token"_s).toString().toUtf8();
    session.user = user.value(u"id"_s).toInteger();
    // Takes the id of the first clinic in the user's list.
    session.clinic = user.value(u"clinics"_s).toArray().first().toObject().value(u"id"_s).toInteger();
    return session;
}
