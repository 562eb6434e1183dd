#include "connection_guard.h"

#include "message_language.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <deque>
#include <optional>

using namespace Qt::StringLiterals;
using MessageLanguage::Message;

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;

// The Accept-Language of a request header, whole or as far as it has arrived.
QByteArray acceptLanguageIn(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "accept-language")
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Whether a request line ("GET /path HTTP/1.1": an upper-case method of at most 16 letters, a
// target without spaces, HTTP/1.0 or 1.1) asks for HTTP/1.0; nothing when it is no such line.
std::optional<bool> isHttp10(const QByteArray &line)
{
    const qsizetype methodEnd = line.indexOf(' ');
    if (methodEnd < 1 || methodEnd > 16)
        return std::nullopt;
    for (qsizetype i = 0; i < methodEnd; ++i) {
        if (line.at(i) < 'A' || line.at(i) > 'Z')
            return std::nullopt;
    }
    const qsizetype targetEnd = line.indexOf(' ', methodEnd + 1);
    if (targetEnd <= methodEnd + 1)
        return std::nullopt;
    const QByteArrayView version = QByteArrayView(line).sliced(targetEnd + 1);
    if (version == "HTTP/1.1")
        return false;
    if (version == "HTTP/1.0")
        return true;
    return std::nullopt;
}

// Worded in `language`, the request's Accept-Language (empty before a header has arrived).
void writeRefusal(QTcpSocket *socket,
                  int status,
                  const QByteArray &reason,
                  const QByteArray &language,
                  Message message,
                  const QStringList &values = {})
{
    const MessageLanguage::Scope scope(language);
    const QJsonObject reply{{u"message"_s, MessageLanguage::text(message, values).toString()},
                            {u"code"_s, u"request_refused"_s}};
    const QByteArray body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
                  + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->flush();
}

// Follows the requests on one connection from the bytes that arrive. The HTTP layer reads
// everything available on each readyRead, so what is available when this runs first is new.
class ConnectionWatch final : public QObject
{
public:
    ConnectionWatch(QTcpSocket *socket,
                    const std::function<qint64(const QByteArray &)> &limitFor,
                    const ConnectionLimits &limits)
        : QObject(socket)
        , m_socket(socket)
        , m_limitFor(limitFor)
        , m_limits(limits)
    {
        setObjectName(watchName());
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ConnectionWatch::timedOut);
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionWatch::inspect);
        connect(socket, &QTcpSocket::bytesWritten, this, &ConnectionWatch::written);
        enter(State::Idle);
    }

    static QString watchName() { return u"connectionWatch"_s; }

    QByteArray takeConnectionHeader()
    {
        if (m_answerHeaders.empty())
            return {};
        const QByteArray header = m_answerHeaders.front();
        m_answerHeaders.pop_front();
        return header;
    }

private:
    enum class State { Idle, Header, Body, Answering };

    void enter(State state)
    {
        m_state = state;
        switch (state) {
        case State::Idle:
            // A connection that has not sent a first request is given less time: holding many
            // such would otherwise keep every other client out.
            m_timer.start(m_served ? m_limits.idleTimeoutMs : m_limits.firstRequestMs);
            break;
        case State::Header:
            m_timer.start(m_limits.headerTimeoutMs);
            break;
        case State::Body:
            m_timer.start(m_limits.bodyTimeoutMs);
            break;
        case State::Answering:
            m_timer.stop(); // the request is the server's now, however long it takes
            break;
        }
    }

    void inspect()
    {
        if (m_refused)
            return;
        QByteArray chunk = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype arrived = chunk.size();
        while (!chunk.isEmpty() && !m_refused) {
            if (m_state == State::Body) {
                const qint64 take = qMin<qint64>(m_bodyLeft, chunk.size());
                m_bodyLeft -= take;
                chunk.remove(0, take);
                if (m_bodyLeft > 0)
                    enter(State::Body); // silence is counted from the last byte
                else
                    requestComplete();
                continue;
            }
            if (m_state != State::Header) {
                // A request starts with its method; anything else (a TLS hello) is not HTTP.
                const char first = chunk.at(0);
                if (first == '\r' || first == '\n') {
                    chunk.remove(0, 1);
                    continue;
                }
                if (first < 'A' || first > 'Z') {
                    m_refused = true;
                    m_socket->abort();
                    return;
                }
                enter(State::Header);
            }
            m_header += chunk;
            chunk.clear();
            const qsizetype end = m_header.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_header.size() > maxHeaderBytes) {
                    m_language = acceptLanguageIn(m_header);
                    refuse(431, "Request Header Fields Too Large", Message::HeaderTooLarge);
                }
                return;
            }
            const QByteArray head = m_header.left(end);
            chunk = m_header.mid(end + 4);
            m_header.clear();
            if (!checkHead(head)) {
                if (m_draining) {
                    // What already came of the refused body is dropped with the header.
                    m_bodyLeft -= chunk.size();
                    m_socket->read(arrived);
                    finishDrain();
                }
                return;
            }
            if (m_bodyLeft > 0)
                enter(State::Body);
            else
                requestComplete();
        }
    }

    void requestComplete()
    {
        m_served = true;
        ++m_pending;
        enter(State::Answering);
    }

    // An answer is out once everything written has left; then the connection waits for the
    // next request, or closes when the request asked for that.
    void written()
    {
        if (m_refused || m_pending == 0 || m_socket->bytesToWrite() > 0)
            return;
        if (--m_pending > 0)
            return;
        if (m_closeAfterAnswer) {
            m_socket->disconnectFromHost();
            return;
        }
        if (m_state == State::Answering)
            enter(State::Idle);
    }

    void timedOut()
    {
        if (m_refused)
            return;
        if (m_state == State::Idle) {
            m_refused = true;
            m_socket->disconnectFromHost();
            return;
        }
        if (m_state == State::Header)
            m_language = acceptLanguageIn(m_header);
        if (m_state != State::Answering)
            refuse(408, "Request Timeout", Message::RequestTimeout);
    }

    bool checkHead(const QByteArray &head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const std::optional<bool> http10 = isHttp10(lines.at(0).trimmed());
        if (!http10) {
            m_language = acceptLanguageIn(head);
            refuse(400, "Bad Request", Message::NotHttp1, {u"HTTP/1.x"_s});
            return false;
        }
        m_language.clear();
        bool languageSeen = false;
        bool keepAlive = false;
        QByteArray contentType;
        qint64 length = 0;
        int lengths = 0;
        bool transferCoding = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray text = lines.at(i).trimmed();
            const qsizetype colon = text.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = text.left(colon).trimmed().toLower();
            const QByteArray value = text.mid(colon + 1).trimmed();
            if (name == "content-length") {
                ++lengths;
                // Digits only: a sign or blanks ("+24") could be read otherwise by another layer.
                const bool digits = !value.isEmpty() && value.size() <= 18
                                    && std::all_of(value.cbegin(), value.cend(), [](char c) {
                                           return c >= '0' && c <= '9';
                                       });
                length = digits ? value.toLongLong() : -1;
                if (!digits) {
                    refuse(400, "Bad Request", Message::LengthNotNumber);
                    return false;
                }
            } else if (name == "content-type") {
                contentType = value;
            } else if (name == "accept-language" && !languageSeen) {
                m_language = value;
                languageSeen = true;
            } else if (name == "transfer-encoding") {
                transferCoding = true;
            } else if (name == "connection") {
                const QByteArray options = value.toLower();
                if (options.contains("close"))
                    m_closeAfterAnswer = true;
                keepAlive = options.contains("keep-alive");
            }
        }
        if (*http10 && !keepAlive)
            m_closeAfterAnswer = true;
        const QByteArray answerHeader = m_closeAfterAnswer       ? "close"_ba
                                        : (*http10 && keepAlive) ? "keep-alive"_ba
                                                                 : QByteArray();
        if (lengths > 1 || (lengths == 1 && transferCoding)) {
            refuse(400, "Bad Request", Message::LengthTwice);
            return false;
        }
        if (transferCoding) {
            refuse(411, "Length Required", Message::LengthRequired);
            return false;
        }
        m_bodyLeft = length;
        if (length > m_limitFor(contentType)) {
            refuse(413, "Payload Too Large", Message::RequestTooLarge);
            return false;
        }
        m_answerHeaders.push_back(answerHeader);
        return true;
    }

    void refuse(int status,
                const QByteArray &reason,
                Message message,
                const QStringList &values = {})
    {
        m_refused = true;
        m_timer.stop();
        writeRefusal(m_socket, status, reason, m_language, message, values);
        // Nothing more of this connection reaches the HTTP layer (a slot disconnected during
        // the emission is not called).
        disconnect(m_socket, &QTcpSocket::readyRead, nullptr, nullptr);
        if (status != 413) {
            m_socket->disconnectFromHost();
            return;
        }
        // A client reads the answer only once it has sent its body, so the body is read and
        // dropped (for a limited time) before the connection is closed.
        m_draining = true;
        connect(m_socket, &QTcpSocket::readyRead, this, [this] {
            m_bodyLeft -= m_socket->read(m_socket->bytesAvailable()).size();
            finishDrain();
        });
        QTimer::singleShot(15000, this, [this] { m_socket->abort(); });
    }

    void finishDrain()
    {
        if (m_bodyLeft <= 0)
            m_socket->disconnectFromHost();
    }

    QTcpSocket *m_socket;
    std::function<qint64(const QByteArray &)> m_limitFor;
    const ConnectionLimits m_limits;
    QTimer m_timer;
    State m_state = State::Idle;
    QByteArray m_header;
    QByteArray m_language; // of the request being read
    qint64 m_bodyLeft = 0;
    int m_pending = 0;
    std::deque<QByteArray> m_answerHeaders; // of the requests handed on, oldest first
    bool m_served = false;                  // a whole request has come
    bool m_closeAfterAnswer = false;
    bool m_refused = false;
    bool m_draining = false;
};

} // namespace

ConnectionGuard::ConnectionGuard(std::function<qint64(const QByteArray &)> limitFor,
                                 ConnectionLimits limits,
                                 QObject *parent)
    : QTcpServer(parent)
    , m_limitFor(std::move(limitFor))
    , m_limits(limits)
{
    // Out of descriptors, Qt stops accepting; the server tries again shortly rather than never.
    connect(this, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::SocketResourceError || m_pausedForDescriptors)
            return;
        m_pausedForDescriptors = true;
        pauseAccepting();
        QTimer::singleShot(200, this, [this] {
            m_pausedForDescriptors = false;
            resumeAccepting();
        });
    });
}

QByteArray ConnectionGuard::takeConnectionHeader(QTcpSocket *socket)
{
    auto *watch = socket->findChild<QObject *>(ConnectionWatch::watchName(),
                                               Qt::FindDirectChildrenOnly);
    return watch ? static_cast<ConnectionWatch *>(watch)->takeConnectionHeader() : QByteArray();
}

int ConnectionGuard::reservedDescriptors(int workers)
{
    // Standard streams, the listening socket, the signal pipe and event notifiers; the database
    // file with its WAL and index for the opening thread and each worker; a few pictures read or
    // written at once, and the connections being refused.
    return 32 + 3 * (workers + 1) + 16;
}

void ConnectionGuard::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QHostAddress peer = socket->peerAddress();
    if (m_open >= m_limits.maxConnections || m_openFrom.value(peer) >= m_limits.maxPerAddress) {
        // Nothing of the request has arrived yet, so its language is not known.
        writeRefusal(socket, 503, "Service Unavailable", {}, Message::ServerBusy);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromHost();
        return;
    }
    ++m_open;
    ++m_openFrom[peer];
    connect(socket, &QObject::destroyed, this, [this, peer] {
        --m_open;
        if (--m_openFrom[peer] <= 0)
            m_openFrom.remove(peer);
    });
    // Connected before the HTTP layer takes the socket, so this sees every chunk first.
    new ConnectionWatch(socket, m_limitFor, m_limits);
    addPendingConnection(socket);
}
