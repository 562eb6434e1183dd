#pragma once

#include "core/network/http_client.h"
#include "core/network/http_timeouts.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

// How one exchange with the server ended, before the server client reads any meaning into it.
struct HttpOutcome
{
    enum class Failure {
        None,
        // No connection, a time-out, or the connection dropped before a reply came.
        Connection,
        // Anything else: a status outside 200 to 299, a refused redirect, a TLS failure.
        Other,
        // The reply grew past the largest one the program reads.
        TooLarge,
        // The transport went away (or was told to stop) before the reply came.
        Cancelled,
    };

    Failure failure = Failure::None;
    std::optional<int> statusCode;
    // The reply body; absent when no reply came.
    std::optional<QByteArray> body;
    // The transport's own words for a failure.
    QString description;
    // The request had left in full when the receive time-out ended it: the server may have acted
    // on it, only its answer never came.
    bool sentUnanswered = false;
};

// What goes out with a request.
struct HttpRequestBody
{
    std::optional<QByteArray> json;
    // A file sent as the multipart field "image".
    QString uploadFile;
};

// The one QNetworkAccessManager with the request settings the server expects: the default
// `Accept` header, the interceptor that adds the session's headers, time limits of our own, and
// redirects followed only within the same origin. TLS errors are never ignored. Writes no log.
class HttpTransport final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HttpTransport)

public:
    using Interceptor = std::function<void(QNetworkRequest &)>;

    explicit HttpTransport(QObject *parent = nullptr);
    ~HttpTransport() override;

    void setBaseUrl(const QUrl &baseUrl) { m_baseUrl = baseUrl; }
    QUrl baseUrl() const { return m_baseUrl; }
    void setInterceptor(Interceptor interceptor) { m_interceptor = std::move(interceptor); }
    HttpTimeouts timeouts() const { return m_timeouts; }
    void setTimeouts(HttpTimeouts timeouts) { m_timeouts = timeouts; }
    // Replies larger than this are cut off and reported as Failure::TooLarge.
    static constexpr qint64 maxReplyBytes = 16 << 20;

    // The address of a path below the base, with its query percent-encoded in the order given.
    QUrl urlFor(const QString &path, const ApiQuery &query) const;

    // Never throws; an upload file that cannot be opened is reported as Failure::Other.
    QCoro::Task<HttpOutcome> send(QByteArray verb,
                                  QString path,
                                  ApiQuery query,
                                  HttpRequestBody body);
    // Whether a server is there to take a GET of the path: any reply counts, and so does a
    // request it took but has not answered once the connect limit has passed since the attempt
    // began. Costs at most the connect limit, however stuck the server.
    QCoro::Task<bool> takesRequest(QString path);

    // Ends every exchange still waiting for its reply as Failure::Cancelled, at once, and
    // answers every later one so without sending it. The network layer deletes the replies it
    // still holds when it goes without finishing them, which would leave each coroutine waiting
    // on one suspended for good (its frame, and those of everything awaiting it, never freed);
    // ended here, they resume while their owners still stand and run to their ends. Called when
    // the transport or its server client goes.
    void cancelAll();

private:
    QNetworkRequest requestFor(const QString &path, const ApiQuery &query) const;

    QNetworkAccessManager *m_manager = nullptr;
    bool m_cancelled = false;
    QUrl m_baseUrl;
    Interceptor m_interceptor;
    HttpTimeouts m_timeouts;
};
