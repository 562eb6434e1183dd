#pragma once

#include "api_router.h"
#include "database.h"
#include "home_feed.h"
#include "image_store.h"
#include "server_config.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerResponse>
#include <QThreadPool>

#include <map>
#include <memory>

// The practice-management server: the JSON interface below "/api" over one SQLite database, and
// the uploaded pictures below "/storage" and the home feed's pictures below "/feed".
// Connections are handled on the thread that created it; the requests themselves run on a pool
// of workers, each with its own database connection (one worker for an in-memory database,
// which lives on one shared connection cache). Answers leave each connection in the order its
// requests came, however the workers finish them.
class PracticeServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PracticeServer)

public:
    // Opens (and migrates) the database and reads the feed file at once; throws DatabaseError
    // or std::runtime_error when it cannot.
    explicit PracticeServer(ServerConfig config, QObject *parent = nullptr);
    ~PracticeServer() override;

    // Listens on `address`; port 0 picks a free one. Answers the bound port, 0 on failure.
    quint16 start(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);

    Database &database() { return m_db; }
    const ServerConfig &config() const { return m_config; }
    const ImageStore &images() const { return m_images; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QHttpServerResponse respond(const HttpRequestData &request);
    QHttpServerResponse respondApi(const HttpRequestData &request, const QString &path);
    QHttpServerResponse respondStorage(const HttpRequestData &request, const QString &path) const;
    QHttpServerResponse respondFeedPicture(const HttpRequestData &request,
                                           const QString &path) const;
    void authenticate(const HttpRequestData &request, RequestContext &context) const;
    void chooseClinic(const HttpRequestData &request, RequestContext &context) const;
    qint64 bodyLimit(const QByteArray &contentType) const;
    void deliver(QTcpSocket *socket, quint64 sequence, std::shared_ptr<QHttpServerResponse> reply);
    void stopWorkers();
    // The connection cap that the open-files limit leaves room for (raising the limit first as
    // far as allowed); says so when it has to lower the cap.
    int connectionBudget(int wanted) const;

    // The answers of one connection that are ready before those of earlier requests.
    struct AnswerOrder
    {
        const QHttpServerRequest *request = nullptr; // the HTTP layer's, one per connection
        quint64 next = 0;                            // the number the next request gets
        quint64 due = 0;                             // the number of the next answer to write
        std::map<quint64, std::shared_ptr<QHttpServerResponse>> waiting;
    };

    ServerConfig m_config;
    Database m_db;
    ImageStore m_images;
    HomeFeed m_feed;
    AttemptThrottle m_signInThrottle;
    AttemptThrottle m_addressThrottle;
    AttemptThrottle m_resetThrottle;
    Services m_services;
    ApiRouter m_router;
    QHash<const QTcpSocket *, AnswerOrder> m_answers;
    // Last, so that it is destroyed first: every running request ends before the rest goes.
    QThreadPool m_workers;
};

// The bodies of the JSON replies: {"data": ...} and {"message", "code", "errors"}.
QHttpServerResponse jsonResponse(const QJsonObject &body, int status);
QHttpServerResponse jsonResponse(QByteArray body, int status);
QHttpServerResponse errorResponse(const ApiError &error);
