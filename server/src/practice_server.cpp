/*
 * Serves the practice's HTTP API, stored treatment images and feed pictures over one database. The
 * constructor completes the public settings, opens the database, seeds lookups, registers every
 * route group and sizes the worker pool. handleRequest runs on the server's thread: it numbers
 * each request per socket and hands a copy of it to a worker, where respond dispatches by path and
 * turns thrown errors into JSON replies. Each reply is queued back to the server's thread, and
 * deliver writes the replies in the order their requests arrived. respondApi checks the body, may
 * take a whole-request transaction, then authenticates, picks the clinic and calls the handler.
 * The destructor has every worker close its database connection.
 */
#include "practice_server.h"

#include "api_groups.h"
#include "connection_guard.h"
#include "credentials.h"
#include "demo_seeder.h"
#include "message_language.h"
#include "records.h"
#include "unicode_check.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSemaphore>
#include <QSqlQuery>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcServer, "quillara.server")

namespace {

using StatusCode = QHttpServerResponder::StatusCode;
using MessageLanguage::Message;
using MessageLanguage::text;

// This much is allowed on top of maxImageBytes for the multipart boundaries and the other parts
// sent with the image.
constexpr qint64 multipartOverhead = 64 * 1024;

} // namespace

QJsonObject ServerConfig::defaultPublicSettings()
{
    // Keys in the configuration's publicSettings replace these defaults in the constructor, and
    // keys of their own are added to them.
    return {
        {u"app_version"_s, u"1.0.0"_s},
        {u"app_update_url"_s, u""_s},
        {u"support_phone"_s, u""_s},
        {u"admin_contact_phone"_s, u""_s},
        {u"ai_enabled"_s, true},
        {u"ads_enabled"_s, true},
        {u"news_enabled"_s, true},
        {u"rates_enabled"_s, true},
    };
}

QHttpServerResponse jsonResponse(const QJsonObject &body, int status)
{
    // Written in compact form. Every JSON reply, errors included, goes through the overload below.
    return jsonResponse(QJsonDocument(body).toJson(QJsonDocument::Compact), status);
}

QHttpServerResponse jsonResponse(QByteArray body, int status)
{
    QHttpServerResponse response("application/json"_ba,
                                 std::move(body),
                                 static_cast<StatusCode>(status));
    // Every JSON reply carries no-store.
    response.addHeader("Cache-Control"_ba, "no-store"_ba);
    return response;
}

QHttpServerResponse errorResponse(const ApiError &error)
{
    // The texts were worded in the request's language when they were made; codes and field
    // keys stay as they are.
    QJsonObject body{{u"message"_s, error.message.toString()}};
    // code and errors are only included when they are set; message is always there.
    if (!error.code.isEmpty())
        body.insert(u"code"_s, error.code);
    if (!error.errors.isEmpty())
        body.insert(u"errors"_s, error.errors);
    QHttpServerResponse response = jsonResponse(body, error.status);
    // Only the busy reply in respond sets a positive delay, so this header is added only in that
    // case.
    if (error.retryAfterSeconds > 0)
        response.addHeader("Retry-After"_ba, QByteArray::number(error.retryAfterSeconds));
    return response;
}

PracticeServer::PracticeServer(ServerConfig config, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_config(std::move(config))
    , m_db(m_config.databasePath, m_config.writeWait)
    , m_images(m_config.dataDir)
    , m_feed(m_config.feedPath.isEmpty() ? HomeFeed()
                                         : HomeFeed::load(m_config.feedPath, m_config.dataDir))
    , m_signInThrottle(m_config.signInPolicy)
    , m_addressThrottle(m_config.addressPolicy)
    , m_resetThrottle(m_config.resetPolicy)
    , m_services{m_db,
                 m_config,
                 m_images,
                 m_feed,
                 m_signInThrottle,
                 m_addressThrottle,
                 m_resetThrottle}
{
    QJsonObject settings = ServerConfig::defaultPublicSettings();
    // Configured keys overwrite the defaults, and the merged object replaces the configuration's
    // own settings.
    for (auto it = m_config.publicSettings.begin(); it != m_config.publicSettings.end(); ++it)
        settings.insert(it.key(), it.value());
    m_config.publicSettings = settings;

    // The database is opened and seeded before any route can run.
    m_db.open();
    DemoSeeder::seedLookups(m_db);

    addAuthRoutes(m_router, m_services);
    addLookupRoutes(m_router, m_services);
    addClinicRoutes(m_router, m_services);
    addPatientRoutes(m_router, m_services);
    addMedicalRoutes(m_router, m_services);
    addTreatmentRoutes(m_router, m_services);
    addAppointmentRoutes(m_router, m_services);
    addInboxRoutes(m_router, m_services);
    addInvoiceRoutes(m_router, m_services);
    addLabRoutes(m_router, m_services);
    addExpenseRoutes(m_router, m_services);
    addAnalyticsRoutes(m_router, m_services);
    addHomeRoutes(m_router, m_services);

    // A file database gets 2 to 8 workers, so an ideal count of 16 gives 8 and an ideal count of 1
    // gives 2; any other database gets one worker.
    m_workers.setMaxThreadCount(m_db.isFile() ? qBound(2, QThread::idealThreadCount(), 8) : 1);
    m_workers.setExpiryTimeout(-1); // each worker keeps its database connection for the run
}

PracticeServer::~PracticeServer()
{
    stopWorkers();
}

void PracticeServer::stopWorkers()
{
    // Every worker closes its own database connection before it is let go: a thread's exit
    // would otherwise tear the connection down while this object, and the SQL layer with it,
    // may already be going. One task per worker, each held until all have started, so that
    // each thread runs exactly one.
    const int workers = m_workers.maxThreadCount();
    // `started` lives on this stack frame and the tasks hold a reference to it, so waitForDone
    // must stay before the return.
    QSemaphore started;
    for (int i = 0; i < workers; ++i) {
        // With 3 workers, each task releases 1 and the count reaches 3. The first acquire(3) takes
        // all three and gives them back, which lets the next one through in turn. No task ends
        // before all have started, so no thread is free to pick up a second task.
        m_workers.start([this, &started, workers] {
            m_db.closeThreadConnection();
            started.release();
            started.acquire(workers); // returns once all have released
            started.release(workers);
        });
    }
    m_workers.waitForDone();
}

quint16 PracticeServer::start(const QHostAddress &address, quint16 port)
{
    ConnectionLimits limits = m_config.connectionLimits;
    limits.maxConnections = connectionBudget(limits.maxConnections);
    // The per-address limit never exceeds the overall one.
    limits.maxPerAddress = std::min(limits.maxPerAddress, limits.maxConnections);
    // The guard is given the same body limit that respondApi applies.
    auto *tcp = new ConnectionGuard(
        [this](const QByteArray &contentType) { return bodyLimit(contentType); }, limits, this);
    // On a failed listen the guard is deleted and 0 is returned in place of a port.
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

// Worked example: with a soft limit of 1024, a hard limit of 4096, 2000 connections wanted and 40
// reserved, the soft limit is raised to 2040 and all 2000 are kept. With a hard limit of 1024, 984
// are allowed and a warning is logged.
int PracticeServer::connectionBudget(int wanted) const
{
    rlimit files{};
    // If the limit cannot be read, the wanted count is kept.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return wanted;
    const auto reserved = rlim_t(ConnectionGuard::reservedDescriptors(m_workers.maxThreadCount()));
    const rlim_t needed = rlim_t(wanted) + reserved;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < needed) {
        // Raised as far as the hard limit allows before anything is cut.
        rlimit raised = files;
        raised.rlim_cur = files.rlim_max == RLIM_INFINITY ? needed
                                                          : std::min(needed, files.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    if (files.rlim_cur == RLIM_INFINITY)
        return wanted;
    if (files.rlim_cur >= needed)
        return wanted;
    // When the reserve leaves no room, one connection is still allowed.
    const int allowed = files.rlim_cur > reserved ? int(files.rlim_cur - reserved) : 1;
    qCWarning(lcServer).noquote() << u"the open-files limit of %1 leaves room for %2 connections "
                                     "at once; serving at most %2 instead of %3"_s
                                         .arg(files.rlim_cur)
                                         .arg(allowed)
                                         .arg(wanted);
    return allowed;
}

qint64 PracticeServer::bodyLimit(const QByteArray &contentType) const
{
    // Leading space and letter case are ignored when recognising multipart.
    return contentType.trimmed().toLower().startsWith("multipart/")
               ? m_config.maxImageBytes + multipartOverhead
               : m_config.maxJsonBodyBytes;
}

bool PracticeServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The HTTP layer keeps one request object per connection, alive as long as its socket; the
    // answer is written only while that socket still exists. A plain task and a queued call
    // cost less per request than a future with a continuation.
    auto found = m_answers.find(socket);
    // A socket's first request creates its entry, and the socket's destruction removes it, so
    // stale sockets never remain as keys.
    if (found == m_answers.end()) {
        found = m_answers.insert(socket, AnswerOrder{&request});
        connect(socket, &QObject::destroyed, this, [this, socket] { m_answers.remove(socket); });
    }
    // Numbers the requests on each socket; deliver writes them back starting from `due`.
    const quint64 sequence = found->next++;
    const QPointer<QTcpSocket> connection(socket);
    // The Connection header is taken here on the server's thread, and the worker adds it to the
    // reply.
    QByteArray connectionHeader = ConnectionGuard::takeConnectionHeader(socket);
    // The request is copied into the task, because the object the HTTP layer keeps per connection
    // is reused.
    m_workers.start([this,
                     copy = HttpRequestData::of(request),
                     connection,
                     sequence,
                     connectionHeader = std::move(connectionHeader)] {
        auto reply = std::make_shared<QHttpServerResponse>(respond(copy));
        if (!connectionHeader.isEmpty())
            reply->addHeader("Connection"_ba, connectionHeader);
        // Queued back to this object's thread, where m_answers and the socket are used. The
        // QPointer is checked there, so a reply for a socket closed in the meantime is dropped.
        QMetaObject::invokeMethod(
            this,
            [this, reply = std::move(reply), connection, sequence] {
                if (connection)
                    deliver(connection, sequence, reply);
            },
            Qt::QueuedConnection);
    });
    // Returns true, so the request counts as handled even though its answer comes later.
    return true;
}

void PracticeServer::deliver(QTcpSocket *socket,
                             quint64 sequence,
                             std::shared_ptr<QHttpServerResponse> reply)
{
    // A pipelining client reads the answers in the order it sent the requests.
    const auto found = m_answers.find(socket);
    if (found == m_answers.end())
        return;
    AnswerOrder &order = *found;
    // Worked example: with due at 0, a reply numbered 1 that arrives first is held. When reply 0
    // arrives, both are written in order and due becomes 2.
    order.waiting.emplace(sequence, std::move(reply));
    for (auto next = order.waiting.find(order.due); next != order.waiting.end();
         next = order.waiting.find(order.due)) {
        next->second->write(makeResponder(*order.request, socket));
        order.waiting.erase(next);
        ++order.due;
    }
}

void PracticeServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Sets the language for the not-found text from the request's Accept-Language. This reply is
    // written at once on the server's thread.
    const MessageLanguage::Scope language(request.value("accept-language"));
    errorResponse(ApiError::notFound()).write(makeResponder(request, socket));
}

QHttpServerResponse PracticeServer::respond(const HttpRequestData &request)
{
    // The language scope lasts for this call on the worker's thread, so every text made while
    // handling the request is worded in it.
    const MessageLanguage::Scope language(requestHeader(request, "accept-language"));
    const QString path = request.url.path();
    try {
        // mid(4) drops "/api", so "/api/patients" reaches the router as "/patients" and "/api" as
        // an empty path.
        if (path == u"/api" || path.startsWith(u"/api/"))
            return respondApi(request, path.mid(4));
        if (path.startsWith(u"/storage/"))
            return respondStorage(request, path);
        if (path.startsWith(u"/feed/"))
            return respondFeedPicture(request, path);
        return errorResponse(ApiError::notFound());
    } catch (const ApiError &error) {
        return errorResponse(error);
    } catch (const DatabaseBusy &) {
        // Another write held the lock all the while: the same request will do in a moment.
        ApiError busy{503, text(Message::ServerBusy), u"server_busy"_s, {}};
        busy.retryAfterSeconds = 1;
        return errorResponse(busy);
    } catch (const std::exception &failure) {
        // The failure is logged with the method and path, and the client gets only the generic
        // text.
        qCWarning(lcServer).noquote() << "request failed:" << request.method << path << "-"
                                      << QString::fromUtf8(failure.what());
        return errorResponse({500, text(Message::ServerError), u"server_error"_s, {}});
    }
}

QHttpServerResponse PracticeServer::respondApi(const HttpRequestData &request, const QString &path)
{
    const ApiRouter::Match match = m_router.match(request.method, path);
    // A known path with another method gets 405; an unknown path gets 404.
    if (!match.handler) {
        if (match.pathKnown)
            throw ApiError{405, text(Message::MethodNotAllowed), u"method_not_allowed"_s, {}};
        throw ApiError::notFound();
    }

    const QByteArray contentType = requestHeader(request, "Content-Type");
    const bool multipart = contentType.trimmed().toLower().startsWith("multipart/");
    const QByteArray &body = request.body;
    // The body size is checked again here, against the same limit by content type.
    if (body.size() > bodyLimit(contentType))
        throw ApiError{413, text(Message::RequestTooLarge), u"payload_too_large"_s, {}};

    RequestContext context{request, match.ids, {}, QUrlQuery(request.url)};
    // Multipart bodies and empty or whitespace bodies are not parsed, which leaves context.body
    // empty.
    if (!multipart && !body.trimmed().isEmpty()) {
        // Invalid Unicode is refused before JSON parsing, as a field error on "body".
        if (!isValidUnicodeJson(body))
            throw ApiError::invalidField(u"body"_s, text(Message::InvalidUnicode));
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        // Valid JSON that is not an object, such as an array, is refused with 400.
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw ApiError{400, text(Message::BodyNotObject), u"bad_request"_s, {}};
        context.body = document.object();
    }

    // A write holds the lock from before its token is checked until it has answered, so that no
    // other write changes what it reads in between.
    const bool writes = request.method != QHttpServerRequest::Method::Get
                        && request.method != QHttpServerRequest::Method::Head;
    std::optional<Transaction> transaction;
    // Only writes on routes marked WholeRequest take the lock here, and they take it before
    // authenticate, which may delete or update the token row.
    if (writes && match.locking == Locking::WholeRequest)
        transaction.emplace(m_db);
    if (match.access != Access::Public)
        authenticate(request, context);
    if (match.access == Access::Clinic)
        chooseClinic(request, context);

    ApiReply reply = (*match.handler)(context);
    // A handler that throws skips this commit.
    if (transaction)
        transaction->commit();
    // Raw reply bytes are spliced between {"data": and }; otherwise reply.data is wrapped as a
    // JSON object.
    if (!reply.json.isNull())
        return jsonResponse("{\"data\":"_ba + reply.json + '}', reply.status);
    return jsonResponse(QJsonObject{{u"data"_s, reply.data}}, reply.status);
}

void PracticeServer::authenticate(const HttpRequestData &request, RequestContext &context) const
{
    const QByteArray header = requestHeader(request, "Authorization").trimmed();
    // The scheme's name is not case-sensitive ("bearer" as well as "Bearer").
    if (header.size() > 512 || header.size() < 7 || header.at(6) != ' '
        || QByteArrayView(header).first(6).compare("Bearer", Qt::CaseInsensitive) != 0)
        throw ApiError::unauthenticated();
    const QString token = QString::fromLatin1(header.mid(7).trimmed());
    if (token.isEmpty())
        throw ApiError::unauthenticated();
    // The token is looked up by its digest.
    QSqlQuery q
        = m_db.exec(u"SELECT id, user_id, last_used_at FROM auth_tokens WHERE token_digest = ?"_s,
                    {Credentials::tokenDigest(token)});
    if (!q.next())
        throw ApiError::unauthenticated();
    context.tokenId = q.value(0).toLongLong();
    context.userId = q.value(1).toLongLong();
    const QDateTime lastUsed = QDateTime::fromString(q.value(2).toString(), Qt::ISODate);
    q.finish();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A token whose last use cannot be read, or lies more than tokenIdleDays in the past, is
    // deleted and refused.
    if (!lastUsed.isValid() || lastUsed.addDays(m_config.tokenIdleDays) < now) {
        m_db.exec(u"DELETE FROM auth_tokens WHERE id = ?"_s, {context.tokenId});
        throw ApiError::unauthenticated();
    }
    // Written at most once an hour, so that reads stay reads.
    if (lastUsed.addSecs(3600) < now)
        m_db.exec(u"UPDATE auth_tokens SET last_used_at = ? WHERE id = ?"_s,
                  {Records::nowUtc(), context.tokenId});
}

void PracticeServer::chooseClinic(const HttpRequestData &request, RequestContext &context) const
{
    const QByteArray header = requestHeader(request, "X-Clinic-Id").trimmed();
    // Without the header, the user's lowest clinic_id is used; a user with no clinic gets 403
    // no_clinic.
    if (header.isEmpty()) {
        const QVariant first = m_db.scalar(
            u"SELECT clinic_id FROM clinic_members WHERE user_id = ? ORDER BY clinic_id LIMIT 1"_s,
            {context.userId});
        if (!first.isValid())
            throw ApiError::forbidden(text(Message::NoClinic), u"no_clinic"_s);
        context.clinicId = first.toLongLong();
        return;
    }
    bool numeric = false;
    const qint64 clinicId = header.toLongLong(&numeric);
    // The header must parse whole as a positive integer, so "12abc" fails, and the user must be a
    // member of that clinic. Anything else gets 403 clinic_forbidden.
    if (numeric && clinicId > 0
        && m_db.scalar(u"SELECT 1 FROM clinic_members WHERE clinic_id = ? AND user_id = ?"_s,
                       {clinicId, context.userId})
               .isValid()) {
        context.clinicId = clinicId;
        return;
    }
    throw ApiError::forbidden(text(Message::ClinicForbidden), u"clinic_forbidden"_s);
}

QHttpServerResponse PracticeServer::respondStorage(const HttpRequestData &request,
                                                   const QString &path) const
{
    if (request.method != QHttpServerRequest::Method::Get
        && request.method != QHttpServerRequest::Method::Head)
        throw ApiError{405, text(Message::MethodNotAllowed), u"method_not_allowed"_s, {}};
    // mid(9) drops "/storage/", so "/storage/a/b" gives two segments, and any other count gets
    // 404.
    const QStringList segments = path.mid(9).split(u'/');
    if (segments.size() != 2)
        throw ApiError::notFound();
    const QString file = m_images.pathFor(segments.at(0), segments.at(1));
    QFile source(file);
    // An empty path from pathFor, or a file that will not open, is answered with 404.
    if (file.isEmpty() || !source.open(QIODevice::ReadOnly))
        throw ApiError::notFound();
    // The content type comes from the file name, and the whole file is read into the reply.
    QHttpServerResponse response(ImageStore::mimeTypeOf(segments.at(1)).toLatin1(),
                                 source.readAll());
    response.addHeader("X-Content-Type-Options"_ba, "nosniff"_ba);
    response.addHeader("Cache-Control"_ba, "private, max-age=86400"_ba);
    return response;
}

QHttpServerResponse PracticeServer::respondFeedPicture(const HttpRequestData &request,
                                                       const QString &path) const
{
    if (request.method != QHttpServerRequest::Method::Get
        && request.method != QHttpServerRequest::Method::Head)
        throw ApiError{405, text(Message::MethodNotAllowed), u"method_not_allowed"_s, {}};
    // mid(6) drops "/feed/". An empty path from imagePath leaves the file name empty and gives
    // 404.
    QFile source(m_feed.imagePath(path.mid(6)));
    if (source.fileName().isEmpty() || !source.open(QIODevice::ReadOnly))
        throw ApiError::notFound();
    const QByteArray data = source.readAll();
    // The type comes from the file's bytes, not its name; bytes of no recognised kind get 404.
    const auto kind = ImageStore::sniff(data);
    if (!kind)
        throw ApiError::notFound();
    QHttpServerResponse response(kind->mimeType.toLatin1(), data);
    response.addHeader("X-Content-Type-Options"_ba, "nosniff"_ba);
    response.addHeader("Cache-Control"_ba, "public, max-age=3600"_ba);
    return response;
}
