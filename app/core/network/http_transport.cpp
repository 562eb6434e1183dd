#include "core/network/http_transport.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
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
        return true;
    default:
        return false;
    }
}

// Holds the two time limits of one reply: until the request is on the wire, then the longest
// silence in either direction. Ends the reply when one runs out, and remembers that it did.
class ReplyClock final : public QObject
{
public:
    ReplyClock(QNetworkReply *reply, HttpTimeouts limits)
        : QObject(reply)
        , m_reply(reply)
        , m_limits(limits)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_timedOut = true;
            m_reply->abort();
        });
        m_timer.start(m_limits.connect);

        connect(reply, &QNetworkReply::requestSent, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::encrypted, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::readyRead, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::uploadProgress, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::downloadProgress, this, &ReplyClock::heardFrom);
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
    }

    bool timedOut() const { return m_timedOut; }

private:
    void heardFrom()
    {
        if (!m_reply->isRunning())
            return;
        m_timer.start(m_limits.receive);
    }

    QNetworkReply *m_reply;
    HttpTimeouts m_limits;
    QTimer m_timer;
    bool m_timedOut = false;
};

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

HttpTransport::~HttpTransport() = default;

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

QCoro::Task<HttpOutcome> HttpTransport::send(QByteArray verb,
                                             QString path,
                                             ApiQuery query,
                                             HttpRequestBody body)
{
    QNetworkRequest request(urlFor(path, query));
    request.setRawHeader("Accept", "application/json");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    if (m_interceptor)
        m_interceptor(request);

    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (!body.uploadFile.isEmpty()) {
        auto file = std::make_unique<QFile>(body.uploadFile);
        if (!file->open(QIODevice::ReadOnly))
            co_return HttpOutcome{HttpOutcome::Failure::Other,
                                  std::nullopt,
                                  std::nullopt,
                                  file->errorString()};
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

    const auto *clock = new ReplyClock(reply.get(), m_timeouts);
    if (!reply->isFinished())
        co_await reply.get();

    HttpOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        outcome.statusCode = status.toInt();
    const QNetworkReply::NetworkError error = reply->error();

    if (clock->timedOut() || isConnectionError(error)) {
        outcome.failure = HttpOutcome::Failure::Connection;
        outcome.statusCode.reset();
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
