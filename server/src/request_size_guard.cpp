#include "request_size_guard.h"

#include <QtCore/QTimer>
#include <QtNetwork/QTcpSocket>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;

// Follows the requests on one connection from the bytes that arrive. The HTTP layer reads
// everything available on each readyRead, so what is available when this runs first is new.
class ConnectionWatch final : public QObject
{
public:
    ConnectionWatch(QTcpSocket *socket, const std::function<qint64(const QByteArray &)> &limitFor)
        : QObject(socket)
        , m_socket(socket)
        , m_limitFor(limitFor)
    {
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionWatch::inspect);
    }

private:
    void inspect()
    {
        if (m_refused)
            return;
        QByteArray chunk = m_socket->peek(m_socket->bytesAvailable());
        const qsizetype arrived = chunk.size();
        while (!chunk.isEmpty()) {
            if (m_bodyLeft > 0) {
                const qint64 take = qMin<qint64>(m_bodyLeft, chunk.size());
                m_bodyLeft -= take;
                chunk.remove(0, take);
                continue;
            }
            m_header += chunk;
            chunk.clear();
            const qsizetype end = m_header.indexOf("\r\n\r\n");
            if (end < 0) {
                if (m_header.size() > maxHeaderBytes)
                    refuse(431,
                           "Request Header Fields Too Large",
                           u"The request header is too large."_s);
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
        }
    }

    bool checkHead(const QByteArray &head)
    {
        QByteArray contentType;
        qint64 length = 0;
        bool chunked = false;
        const QList<QByteArray> lines = head.split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                length = value.toLongLong(&ok);
                if (!ok || length < 0) {
                    refuse(400, "Bad Request", u"The request length is not a number."_s);
                    return false;
                }
            } else if (name == "content-type") {
                contentType = value;
            } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                chunked = true;
            }
        }
        if (chunked) {
            refuse(411, "Length Required", u"Send the request with its length."_s);
            return false;
        }
        if (length > m_limitFor(contentType)) {
            m_bodyLeft = length;
            refuse(413, "Payload Too Large", u"The request is too large."_s);
            return false;
        }
        m_bodyLeft = length;
        return true;
    }

    void refuse(int status, const QByteArray &reason, const QString &message)
    {
        m_refused = true;
        const QByteArray body = R"({"message":")" + message.toUtf8()
                                + R"(","code":"request_refused"})";
        m_socket->write(
            "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
            + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        m_socket->flush();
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
    QByteArray m_header;
    qint64 m_bodyLeft = 0;
    bool m_refused = false;
    bool m_draining = false;
};

} // namespace

RequestSizeGuard::RequestSizeGuard(std::function<qint64(const QByteArray &)> limitFor,
                                   QObject *parent)
    : QTcpServer(parent)
    , m_limitFor(std::move(limitFor))
{}

void RequestSizeGuard::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP layer takes the socket, so this sees every chunk first.
    new ConnectionWatch(socket, m_limitFor);
    addPendingConnection(socket);
}
