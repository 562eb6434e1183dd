#pragma once

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

// What a connection may take of the server before it is refused or closed.
struct ConnectionLimits
{
    int maxConnections = 256;    // open connections at once; above it a new one is answered 503
    int maxPerAddress = 64;      // of those, from one client address
    int firstRequestMs = 10000;  // a new connection that has sent nothing yet
    int headerTimeoutMs = 10000; // from the first byte of a request to the end of its header
    int bodyTimeoutMs = 30000;   // the longest silence while a body arrives
    int idleTimeoutMs = 60000;   // a kept-alive connection that sends no request
};

// Listens like QTcpServer and watches each connection before the HTTP layer reads it:
// - a request whose declared body is larger than the limit for its kind is refused as soon as
//   its header has arrived (413), before the HTTP layer has buffered the body; one without a
//   length but with a body (chunked) is refused with 411, one with two lengths or with a length
//   and a transfer coding with 400 (the layers could each read another one);
// - bytes that are not an HTTP/1.x request (a TLS hello, say) close the connection at once;
// - a header or a body that stops arriving is answered 408, an idle connection is closed, and
//   "Connection: close" (or HTTP/1.0 without keep-alive) closes it after its answer;
// - past the connection cap, or past one address's share of it, a new connection is answered 503
//   and closed; a connection that sends nothing at first is closed sooner than a kept-alive one;
// - every accepted connection sends without delay (TCP_NODELAY): an answer larger than one
//   segment would otherwise wait for the client's delayed acknowledgement.
class ConnectionGuard final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionGuard)

public:
    // limitFor(contentType) answers the largest body accepted for that content type.
    ConnectionGuard(std::function<qint64(const QByteArray &contentType)> limitFor,
                    ConnectionLimits limits,
                    QObject *parent = nullptr);

    int openConnections() const { return m_open; }
    const ConnectionLimits &limits() const { return m_limits; }

    // What the answer to the oldest request of `socket` not yet taken must say of the connection:
    // "keep-alive" for an HTTP/1.0 request that asked to stay open (its client waits for the end
    // of the connection otherwise), "close" when the connection closes after it, else nothing.
    // Called once per request, in the order the requests came.
    static QByteArray takeConnectionHeader(QTcpSocket *socket);

    // The descriptors the server keeps for itself beside its connections (its database files, a
    // connection for each of `workers`, pictures being read, connections being refused).
    static int reservedDescriptors(int workers);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::function<qint64(const QByteArray &)> m_limitFor;
    ConnectionLimits m_limits;
    int m_open = 0;
    QHash<QHostAddress, int> m_openFrom;
    bool m_pausedForDescriptors = false;
};
