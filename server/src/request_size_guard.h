#pragma once

#include <QtNetwork/QTcpServer>

#include <functional>

// Listens like QTcpServer, and refuses a request whose declared body is larger than the limit
// for its kind as soon as its header has arrived (413, connection closed), before the HTTP layer
// has buffered the body. Requests without a Content-Length but with a body (chunked) are refused
// with 411: every client of this server sends the length.
class RequestSizeGuard final : public QTcpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestSizeGuard)

public:
    // limitFor(contentType) answers the largest body accepted for that content type.
    explicit RequestSizeGuard(std::function<qint64(const QByteArray &contentType)> limitFor,
                              QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    std::function<qint64(const QByteArray &)> m_limitFor;
};
