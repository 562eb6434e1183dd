#include "core/network/http_transport.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    // A request that could not be sent again after its connection closed (see OneShotBody).
    case QNetworkReply::ContentReSendError:
        return true;
    default:
        return false;
    }
}

// Holds the time limits of one reply: from the start of its connection attempt until the request
// is on the wire, then the longest silence in either direction, and the whole exchange. None runs
// while the request waits in the network layer's queue (at most six connections per host over
// HTTP/1.1), so a burst of requests to a slow server never fails the ones that were never sent.
// Ends the reply when a limit runs out, or when the reply grows past the largest one the program
// reads, and remembers why.
class ReplyClock final : public QObject
{
public:
    ReplyClock(QNetworkReply *reply, HttpTimeouts limits, std::chrono::milliseconds total)
        : QObject(reply)
        , m_reply(reply)
        , m_limits(limits)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        m_total.setSingleShot(true);
        m_total.setInterval(total);
        connect(&m_total, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        connect(reply, &QNetworkReply::socketStartedConnecting, this, [this] {
            if (!m_reply->isRunning())
                return;
            m_timer.start(m_limits.connect);
            leftTheQueue();
        });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
            if (received > HttpTransport::maxReplyBytes && m_reply->isRunning()) {
                m_tooLarge = true;
                m_reply->abort();
            }
        });

        connect(reply, &QNetworkReply::requestSent, this, [this] {
            m_sent = true;
            heardFrom();
        });
        connect(reply, &QNetworkReply::encrypted, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::uploadProgress, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        connect(reply, &QNetworkReply::finished, &m_total, &QTimer::stop);
    }

    bool timedOut() const { return m_timedOut; }
    bool sent() const { return m_sent; }
    bool tooLarge() const { return m_tooLarge; }

private:
    void heardFrom()
    {
        if (!m_reply->isRunning())
            return;
        m_timer.start(m_limits.receive);
        leftTheQueue();
    }

    // A request sent over a connection that was already open starts no connection attempt.
    void leftTheQueue()
    {
        if (!m_total.isActive())
            m_total.start();
    }

    QNetworkReply *m_reply;
    HttpTimeouts m_limits;
    QTimer m_timer;
    QTimer m_total;
    bool m_timedOut = false;
    bool m_sent = false;
    bool m_tooLarge = false;
};

// A request body that can be read once only. The network layer sends a request again by itself
// when a kept-alive connection closes before any answer; for a request that is not idempotent
// (a POST) that could make a record twice, so its body cannot be rewound and the layer reports
// the failure instead.
class OneShotBody final : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject *parent)
        : QIODevice(parent)
        , m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return m_data.size() - m_offset + QIODevice::bytesAvailable();
    }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin<qint64>(maxSize, m_data.size() - m_offset);
        if (count <= 0)
            return m_offset >= m_data.size() ? -1 : 0;
        memcpy(data, m_data.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
};

QNetworkReply *sendOnce(QNetworkAccessManager *manager,
                        QNetworkRequest request,
                        const QByteArray &verb,
                        const QByteArray &data)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *body = new OneShotBody(data, nullptr);
    QNetworkReply *reply = manager->sendCustomRequest(request, verb, body);
    body->setParent(reply);
    return reply;
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QByteArray quotedFileName(const QString &name)
{
    QByteArray quoted;
    for (const char c : name.toUtf8()) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return '"' + quoted + '"';
}

} // namespace

HttpTransport::HttpTransport(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // The session headers must never follow a redirect to another host.
    m_manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpTransport::~HttpTransport()
{
    cancelAll();
}

void HttpTransport::cancelAll()
{
    m_cancelled = true;
    // Each abort resumes the exchange waiting on it, which may start others (refused now) or
    // let go of its reply, so the replies still running are gathered first.
    const QList<QPointer<QNetworkReply>> replies = [this] {
        QList<QPointer<QNetworkReply>> running;
        for (QNetworkReply *reply : m_manager->findChildren<QNetworkReply *>())
            running.append(reply);
        return running;
    }();
    for (const QPointer<QNetworkReply> &reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

QUrl HttpTransport::urlFor(const QString &path, const ApiQuery &query) const
{
    QUrl url = m_baseUrl;
    QString basePath = url.path(QUrl::FullyDecoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::DecodedMode);

    if (query.isEmpty()) {
        url.setQuery(QString());
    } else {
        QByteArray encoded;
        for (const auto &[name, value] : query) {
            if (!encoded.isEmpty())
                encoded += '&';
            encoded += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(encoded), QUrl::StrictMode);
    }
    return url;
}

QNetworkRequest HttpTransport::requestFor(const QString &path, const ApiQuery &query) const
{
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    if (m_interceptor)
        m_interceptor(request);
    return request;
}

QCoro::Task<bool> HttpTransport::takesRequest(QString path)
{
    if (m_cancelled)
        co_return false;
    const ApiQuery noQuery;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(m_manager->get(requestFor(path, noQuery)));
    // The whole exchange within the connect limit: a server that has taken the request and
    // sits on it is there all the same, and nobody waits for its answer.
    HttpTimeouts limits = m_timeouts;
    limits.receive = m_timeouts.connect;
    const auto *clock = new ReplyClock(reply.get(), limits, m_timeouts.connect);
    if (!reply->isFinished())
        co_await reply.get();
    if (m_cancelled)
        co_return false;
    if (clock->timedOut())
        co_return clock->sent();
    co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        || !isConnectionError(reply->error());
}

QCoro::Task<HttpOutcome> HttpTransport::send(QByteArray verb,
                                             QString path,
                                             ApiQuery query,
                                             HttpRequestBody body)
{
    if (m_cancelled)
        co_return HttpOutcome{HttpOutcome::Failure::Cancelled};
    QNetworkRequest request = requestFor(path, query);

    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (!body.uploadFile.isEmpty()) {
        auto file = std::make_unique<QFile>(body.uploadFile);
        if (!file->open(QIODevice::ReadOnly))
            co_return HttpOutcome{HttpOutcome::Failure::Other,
                                  std::nullopt,
                                  std::nullopt,
                                  file->errorString()};
        // A multipart body over a file device; sent once like every POST (see OneShotBody).
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"image\"; filename="
                              + quotedFileName(QFileInfo(body.uploadFile).fileName()));
        part.setRawHeader("Content-Type", "application/octet-stream");
        part.setBodyDevice(file.get());
        file.release()->setParent(form);
        form->append(part);
        reply.reset(m_manager->sendCustomRequest(request, verb, form));
        form->setParent(reply.get());
    } else if (verb == "POST") {
        if (body.json)
            request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        reply.reset(sendOnce(m_manager, request, verb, body.json.value_or(QByteArray())));
    } else if (body.json) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        reply.reset(m_manager->sendCustomRequest(request, verb, *body.json));
    } else if (verb == "GET") {
        reply.reset(m_manager->get(request));
    } else if (verb == "DELETE") {
        reply.reset(m_manager->deleteResource(request));
    } else {
        reply.reset(m_manager->sendCustomRequest(request, verb));
    }

    const auto *clock = new ReplyClock(reply.get(),
                                       m_timeouts,
                                       body.uploadFile.isEmpty() ? m_timeouts.total
                                                                 : m_timeouts.totalUpload);
    if (!reply->isFinished())
        co_await reply.get();

    HttpOutcome outcome;
    if (m_cancelled) {
        outcome.failure = HttpOutcome::Failure::Cancelled;
        co_return outcome;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        outcome.statusCode = status.toInt();
    const QNetworkReply::NetworkError error = reply->error();

    if (clock->tooLarge() || reply->bytesAvailable() > maxReplyBytes) {
        outcome.failure = HttpOutcome::Failure::TooLarge;
        outcome.statusCode.reset();
        outcome.description = u"reply larger than %1 bytes"_s.arg(maxReplyBytes);
        co_return outcome;
    }
    if (clock->timedOut() || isConnectionError(error)) {
        outcome.failure = HttpOutcome::Failure::Connection;
        outcome.statusCode.reset();
        outcome.sentUnanswered = clock->sent() && clock->timedOut();
        outcome.description = reply->errorString();
        co_return outcome;
    }
    if (outcome.statusCode)
        outcome.body = reply->readAll();

    const bool success = error == QNetworkReply::NoError && outcome.statusCode
                         && *outcome.statusCode >= 200 && *outcome.statusCode <= 299;
    if (success)
        co_return outcome;

    outcome.failure = HttpOutcome::Failure::Other;
    if (outcome.statusCode) {
        const QByteArray reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                      .toByteArray();
        outcome.description = u"HTTP "_s + QString::number(*outcome.statusCode);
        if (!reason.isEmpty())
            outcome.description += u' ' + QString::fromUtf8(reason);
    } else {
        outcome.description = reply->errorString();
    }
    co_return outcome;
}
