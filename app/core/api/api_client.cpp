#include "core/api/api_client.h"

#include "core/api/api_base_store.h"
#include "core/api/api_exception.h"
#include "core/api/app_log.h"
#include "core/models/json_read.h"
#include "core/network/http_transport.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

QString defaultBaseUrl()
{
    return QString::fromUtf8(QUILLARA_DEFAULT_API_BASE);
}

QString retiredHost()
{
    return QString::fromUtf8(QUILLARA_RETIRED_API_HOST);
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Any JSON text as one value; a bare scalar is wrapped first, since QJsonDocument reads only
// objects and arrays. Text that is no JSON at all comes back as a string, an empty body as null.
QJsonValue parseBody(const QByteArray &body)
{
    const QByteArray trimmed = body.trimmed();
    if (trimmed.isEmpty())
        return QJsonValue::Null;
    QJsonParseError error;
    if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
        const QJsonDocument document = QJsonDocument::fromJson(trimmed, &error);
        if (error.error == QJsonParseError::NoError)
            return document.isObject() ? QJsonValue(document.object())
                                       : QJsonValue(document.array());
    } else {
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + trimmed + ']', &error);
        if (error.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().first();
    }
    return QString::fromUtf8(body);
}

// A member of the reply as message text ("null" for null).
QString messageText(const QJsonValue &value)
{
    return JsonRead::asText(value).value_or(u"null"_s);
}

// QJsonObject keeps its members sorted by name, but "the first error" is the first one the server
// wrote. This walks the raw reply just far enough to find the name of the first member of its
// top-level `errors` object.
class FirstErrorName
{
public:
    explicit FirstErrorName(const QByteArray &json)
        : m_at(json.constData())
        , m_end(json.constData() + json.size())
    {}

    std::optional<QString> find()
    {
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        while (true) {
            skipSpace();
            const std::optional<QString> name = readString();
            skipSpace();
            if (!name || !take(':'))
                return std::nullopt;
            skipSpace();
            if (*name == u"errors"_s) {
                if (!take('{'))
                    return std::nullopt;
                skipSpace();
                return readString();
            }
            if (!skipValue())
                return std::nullopt;
            skipSpace();
            if (!take(','))
                return std::nullopt;
        }
    }

private:
    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    bool take(char c)
    {
        if (m_at < m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool skipString()
    {
        if (!take('"'))
            return false;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '\\') {
                if (m_at == m_end)
                    return false;
                ++m_at;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }

    std::optional<QString> readString()
    {
        const char *start = m_at;
        if (!skipString())
            return std::nullopt;
        const QByteArray token = '[' + QByteArray(start, m_at - start) + ']';
        const QJsonDocument document = QJsonDocument::fromJson(token);
        if (!document.isArray() || document.array().size() != 1)
            return std::nullopt;
        return document.array().first().toString();
    }

    bool skipValue()
    {
        if (m_at == m_end)
            return false;
        if (*m_at == '"')
            return skipString();
        if (*m_at == '{' || *m_at == '[') {
            int depth = 0;
            while (m_at < m_end) {
                if (*m_at == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                if (*m_at == '{' || *m_at == '[')
                    ++depth;
                else if (*m_at == '}' || *m_at == ']')
                    --depth;
                ++m_at;
                if (depth == 0)
                    return true;
            }
            return false;
        }
        while (m_at < m_end && *m_at != ',' && *m_at != '}' && *m_at != ']')
            ++m_at;
        return true;
    }

    const char *m_at;
    const char *m_end;
};

QJsonValue firstError(const QByteArray &body, const QJsonObject &errors)
{
    if (const std::optional<QString> name = FirstErrorName(body).find();
        name && errors.contains(*name)) {
        return errors.value(*name);
    }
    return *errors.begin();
}

ApiException failureFrom(const HttpOutcome &outcome)
{
    if (outcome.failure == HttpOutcome::Failure::Connection)
        return ApiException::offline(ApiText::cannotConnect.toString());
    if (outcome.failure == HttpOutcome::Failure::Cancelled)
        return ApiException(ApiText::cannotConnect.toString(),
                            std::nullopt,
                            ApiText::cancelledCode.toString());
    if (outcome.failure == HttpOutcome::Failure::TooLarge)
        return ApiException(ApiText::replyTooLarge.toString(),
                            std::nullopt,
                            ApiText::tooLargeCode.toString());

    QString message = outcome.description.isEmpty() ? ApiText::cannotConnect.toString()
                                                    : outcome.description;
    std::optional<QString> code;
    const QJsonValue body = outcome.body ? parseBody(*outcome.body) : QJsonValue();
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        const QJsonValue errors = object.value(u"errors"_s);
        if (errors.isObject() && !errors.toObject().isEmpty()) {
            const QJsonValue first = firstError(*outcome.body, errors.toObject());
            if (first.isArray() && !first.toArray().isEmpty())
                message = messageText(first.toArray().first());
            else if (!first.isNull())
                message = messageText(first);
        } else if (const QJsonValue text = object.value(u"message"_s);
                   !text.isNull() && !text.isUndefined()) {
            message = messageText(text);
        }
        if (const QJsonValue value = object.value(u"code"_s);
            !value.isNull() && !value.isUndefined()) {
            code = messageText(value);
        }
    } else {
        code = ApiText::httpCode.toString();
    }
    return ApiException(message, outcome.statusCode, code);
}

// The method, the path (never its query, which may hold a patient's name) and how it failed.
void logFailure(const QByteArray &verb, const QString &path, const HttpOutcome &outcome)
{
    if (outcome.failure == HttpOutcome::Failure::Connection) {
        qCInfo(lcApi).noquote() << verb << path << "failed: no reply";
        return;
    }
    if (outcome.failure == HttpOutcome::Failure::Cancelled) {
        qCInfo(lcApi).noquote() << verb << path << "ended unanswered: the client is closing";
        return;
    }
    qCInfo(lcApi).noquote() << verb << path << "failed: status" << outcome.statusCode.value_or(0);
}

} // namespace

ApiClient::ApiClient(QObject *parent)
    : ApiClient(std::make_unique<ApiCache>(), new OfflineController, parent)
{}

ApiClient::ApiClient(std::unique_ptr<ApiCache> cache, OfflineController *offline, QObject *parent)
    : HttpClient(parent)
    , m_baseUrl(defaultBaseUrl())
    , m_cache(std::move(cache))
    , m_offline(offline)
    , m_transport(new HttpTransport(this))
{
    m_offline->setParent(this);
    m_transport->setBaseUrl(QUrl(m_baseUrl));
    // Read when each request leaves: a request started before a clinic switch keeps the old one.
    m_transport->setInterceptor([this](QNetworkRequest &request) {
        if (m_token)
            request.setRawHeader("Authorization", "Bearer " + m_token->toUtf8());
        if (m_clinicId)
            request.setRawHeader("X-Clinic-Id", QByteArray::number(*m_clinicId));
        request.setRawHeader("Accept-Language", m_language.toLatin1());
    });
    m_offline->setServerProbe([this] { return serverAnswers(); });
}

QCoro::Task<bool> ApiClient::serverAnswers()
{
    // The public settings: small, and answered without a session. Any reply, an error status
    // included, shows that the server is there. The start-up waits for this check, so a server
    // that takes the request and never answers costs the connect limit, not the receive limit.
    const QUrl base(m_baseUrl);
    if (!base.isValid() || base.host().isEmpty())
        co_return false;
    QString path(u"/lookups/settings"_s);
    co_return co_await m_transport->takesRequest(std::move(path));
}

ApiClient::~ApiClient()
{
    // Requests still in flight end now, while everything they come back to still stands.
    m_transport->cancelAll();
}

void ApiClient::loadBaseUrl(ApiBaseStore &store)
{
    std::optional<QString> stored = store.apiBase();
    if (stored && stored->trimmed().isEmpty())
        stored.reset();
    const QString retired = retiredHost();
    if (stored && !retired.isEmpty() && stored->contains(retired, Qt::CaseInsensitive)) {
        store.removeApiBase();
        stored.reset();
    }
    m_baseUrl = stored ? stored->trimmed() : defaultBaseUrl();
    m_transport->setBaseUrl(QUrl(m_baseUrl));
}

QCoro::Task<void> ApiClient::initOffline()
{
    // Without a usable documents folder the program works without its read cache; the
    // connectivity watch starts all the same.
    try {
        co_await m_cache->init();
    } catch (const ApiException &error) {
        qWarning("read cache unavailable: %s", error.what());
    }
    co_await m_offline->start();
}

QCoro::Task<void> ApiClient::clearOfflineCache()
{
    co_await m_cache->clear();
}

bool ApiClient::isAuthenticated() const
{
    return m_token && !m_token->isEmpty();
}

void ApiClient::setToken(std::optional<QString> token)
{
    m_token = std::move(token);
}

void ApiClient::setClinicId(std::optional<qint64> clinicId)
{
    m_clinicId = clinicId;
}

void ApiClient::setLanguage(const QString &language)
{
    m_language = language == u"en"_s ? u"en"_s : u"ar"_s;
}

void ApiClient::setOnDataChanged(std::function<void()> callback)
{
    m_onDataChanged = std::move(callback);
}

HttpTimeouts ApiClient::timeouts() const
{
    return m_transport->timeouts();
}

void ApiClient::setTimeouts(HttpTimeouts timeouts)
{
    m_transport->setTimeouts(timeouts);
}

void ApiClient::ensureSafeBaseUrl() const
{
    const QUrl url(m_baseUrl);
    const QString scheme = url.scheme().toLower();
    const bool safe = url.isValid() && !url.host().isEmpty()
                      && (scheme == u"https"_s
                          || (scheme == u"http"_s && isLoopbackHost(url.host())));
    if (!safe) {
        throw ApiException(ApiText::unsafeServerAddress.toString(),
                           std::nullopt,
                           ApiText::unsafeServerCode.toString());
    }
}

QCoro::Task<QJsonValue> ApiClient::send(QByteArray verb,
                                        QString path,
                                        ApiQuery query,
                                        std::optional<QByteArray> jsonBody,
                                        QString uploadFile,
                                        QByteArray *receivedBody)
{
    // Arguments of a co_await go in as named values: g++ 12 may destroy a braced temporary there
    // twice.
    const bool isRead = verb == "GET";
    HttpRequestBody body;
    body.json = std::move(jsonBody);
    body.uploadFile = std::move(uploadFile);
    const std::optional<QString> sentToken = m_token;
    const bool signingOut = path.contains(u"/auth/logout"_s);
    QByteArray sentVerb = verb;
    QString sentPath = path;
    const HttpOutcome outcome = co_await m_transport->send(std::move(sentVerb),
                                                           std::move(sentPath),
                                                           std::move(query),
                                                           std::move(body));
    if (outcome.failure == HttpOutcome::Failure::Connection && outcome.sentUnanswered && !isRead) {
        // Sent in full, never answered: the change may have been made. Saying "offline" would
        // invite the user to enter it again.
        throw ApiException(ApiText::noAnswer.toString(),
                           std::nullopt,
                           ApiText::unansweredCode.toString());
    }
    if (outcome.failure != HttpOutcome::Failure::None) {
        logFailure(verb, path, outcome);
        // The server no longer knows the token this request carried (revoked or expired); a
        // reply to the token of an earlier session says nothing about the current one.
        if (outcome.statusCode == 401 && sentToken && sentToken == m_token && !signingOut)
            Q_EMIT sessionRejected();
        throw failureFrom(outcome);
    }

    // Large replies are parsed on a worker thread, so the window stays responsive.
    const QByteArray bytes = outcome.body.value_or(QByteArray());
    // (No co_await inside a conditional expression: g++ 12 miscompiles it.)
    QJsonValue result;
    if (bytes.size() < 256 * 1024)
        result = parseBody(bytes);
    else
        result = co_await QtConcurrent::run(parseBody, bytes);
    if (receivedBody)
        *receivedBody = bytes;
    if (result.isObject()) {
        const QJsonObject object = result.toObject();
        if (const auto data = object.constFind(u"data"_s); data != object.constEnd())
            co_return *data;
    }
    co_return result;
}

QCoro::Task<QJsonValue> ApiClient::get(QString path, GetOptions options)
{
    const std::optional<qint64> clinic = path.startsWith(u"/lookups/"_s) ? std::nullopt
                                                                         : m_clinicId;
    const QString key = ApiCache::key(path, options.query, clinic);

    if (options.fresh || !m_offline->isOffline()) {
        ensureSafeBaseUrl();
        std::optional<QJsonValue> result;
        std::optional<ApiException> failure;
        QByteArray received;
        try {
            QByteArray verb("GET");
            std::optional<QByteArray> noBody;
            QString noFile;
            result = co_await send(std::move(verb),
                                   path,
                                   options.query,
                                   std::move(noBody),
                                   std::move(noFile),
                                   &received);
        } catch (const ApiException &error) {
            failure = error;
        }
        if (result) {
            m_offline->markOnline();
            // Written off the window's thread from the reply's own text; not waited for. A cache
            // that cannot be written only loses the offline copy; the read stands.
            try {
                m_cache->writeReply(key, std::move(received), *result);
            } catch (const ApiException &) {
            }
            co_return *result;
        }

        const std::optional<int> status = failure->statusCode();
        if (status == 401 || status == 403)
            throw *failure;
        if (failure->isOffline()) {
            if (!options.fresh)
                m_offline->markOffline();
            const std::optional<QJsonValue> cached = co_await readCache(key);
            if (cached)
                co_return *cached;
        }
        throw *failure;
    }

    const std::optional<QJsonValue> cached = co_await readCache(key);
    if (cached)
        co_return *cached;
    throw ApiException::offline(ApiText::noSavedData.toString());
}

QCoro::Task<std::optional<QJsonValue>> ApiClient::readCache(QString key)
{
    // A cache that cannot be read is an empty one; a cached null is no copy either.
    std::optional<QJsonValue> cached;
    try {
        cached = co_await m_cache->read(std::move(key));
    } catch (const ApiException &) {
    }
    if (cached && cached->isNull())
        cached.reset();
    co_return cached;
}

QCoro::Task<QJsonValue> ApiClient::post(QString path, std::optional<QJsonValue> data)
{
    QByteArray verb("POST");
    std::optional<QByteArray> body;
    if (data)
        body = JsonRead::jsonText(*data);
    QString noFile;
    co_return co_await mutate(std::move(verb), std::move(path), std::move(body), std::move(noFile));
}

QCoro::Task<QJsonValue> ApiClient::put(QString path, QJsonValue data)
{
    QByteArray verb("PUT");
    std::optional<QByteArray> body = JsonRead::jsonText(data);
    QString noFile;
    co_return co_await mutate(std::move(verb), std::move(path), std::move(body), std::move(noFile));
}

QCoro::Task<QJsonValue> ApiClient::postBody(QString path, JsonBody data)
{
    QByteArray verb("POST");
    std::optional<QByteArray> body = data.toJson();
    QString noFile;
    co_return co_await mutate(std::move(verb), std::move(path), std::move(body), std::move(noFile));
}

QCoro::Task<QJsonValue> ApiClient::putBody(QString path, JsonBody data)
{
    QByteArray verb("PUT");
    std::optional<QByteArray> body = data.toJson();
    QString noFile;
    co_return co_await mutate(std::move(verb), std::move(path), std::move(body), std::move(noFile));
}

QCoro::Task<QJsonValue> ApiClient::deleteResource(QString path)
{
    QByteArray verb("DELETE");
    std::optional<QByteArray> noBody;
    QString noFile;
    co_return co_await mutate(std::move(verb),
                              std::move(path),
                              std::move(noBody),
                              std::move(noFile));
}

QCoro::Task<QJsonValue> ApiClient::upload(QString path, QString filePath)
{
    QByteArray verb("POST");
    std::optional<QByteArray> noBody;
    co_return co_await mutate(std::move(verb),
                              std::move(path),
                              std::move(noBody),
                              std::move(filePath));
}

QCoro::Task<QJsonValue> ApiClient::mutate(QByteArray verb,
                                          QString path,
                                          std::optional<QByteArray> jsonBody,
                                          QString uploadFile)
{
    if (m_offline->isOffline() && !allowOfflineWrite(path))
        throw ApiException::offline(ApiText::offlineWrite.toString());
    ensureSafeBaseUrl();
    // A file that cannot be read is the user's problem, not the network's: it must not turn
    // the program offline.
    if (!uploadFile.isEmpty()) {
        const QFileInfo file(uploadFile);
        if (!file.isFile() || !file.isReadable()) {
            throw ApiException(ApiText::unreadableFile.toString(),
                               std::nullopt,
                               ApiText::fileCode.toString());
        }
    }

    std::optional<QJsonValue> result;
    std::optional<ApiException> failure;
    try {
        ApiQuery noQuery;
        result = co_await send(std::move(verb),
                               path,
                               std::move(noQuery),
                               std::move(jsonBody),
                               std::move(uploadFile));
    } catch (const ApiException &error) {
        failure = error;
    }
    if (result) {
        m_offline->markOnline();
        if (shouldRefresh(path) && m_onDataChanged)
            m_onDataChanged();
        co_return *result;
    }

    // The server took in a change it did not answer: it was reachable, so the program stays
    // online and the next read asks it what was saved.
    if (failure->mayHaveBeenSaved())
        throw *failure;
    if (failure->isOffline()) {
        m_offline->markOffline();
        if (!allowOfflineWrite(path))
            throw ApiException::offline(ApiText::offlineWrite.toString(), failure->statusCode());
    }
    throw *failure;
}

bool ApiClient::allowOfflineWrite(const QString &path)
{
    return path.contains(u"/auth/logout"_s);
}

bool ApiClient::shouldRefresh(const QString &path)
{
    static const QStringView quiet[] = {u"/auth/",
                                        u"check-medication",
                                        u"health-problem-types",
                                        u"/ads/",
                                        u"/notifications"};
    for (const QStringView part : quiet) {
        if (path.contains(part))
            return false;
    }
    return true;
}
