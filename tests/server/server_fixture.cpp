/*
 * Support code for the server tests: HttpResult holds one reply read back whole and reaches into
 * its JSON by a path, HttpSession sends requests to the running server and blocks in a local event
 * loop until each reply finishes, and ServerFixture starts a PracticeServer in this process and
 * seeds it. Seeding goes through the HTTP API, so the server's own validation runs, except for
 * notifications and treatment-type lookups, which use the database directly. Sessions from
 * registerAccount carry the token and clinic that later calls need; a plain session() carries
 * neither.
 */
#include "server_fixture.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

QJsonValue HttpResult::at(const QString &path) const
{
    // Starts at the whole reply and steps down one piece at a time. A piece is either a name free
    // of dots and brackets or a bracketed decimal index; the dots are never matched and so are
    // skipped. "data.user.clinics[0].id" gives data, user, clinics, [0], id. A name applied to a
    // non-object, or an index to a non-array or out of range, yields undefined, and every later
    // step keeps it undefined.
    QJsonValue current = json;
    static const QRegularExpression piece(u"([^.\\[\\]]+)|\\[([0-9]+)\\]"_s);
    auto it = piece.globalMatch(path);
    while (it.hasNext()) {
        const auto match = it.next();
        // Group 1 is empty exactly when the bracketed alternative matched, so group 2 holds the
        // index.
        if (!match.captured(1).isEmpty())
            current = current.toObject().value(match.captured(1));
        else
            current = current.toArray().at(match.captured(2).toInt());
    }
    return current;
}

bool hasKind(const QJsonValue &value, const QString &kinds)
{
    // Accepts when any alternative matches; an unknown or misspelt kind word never matches, so the
    // check fails rather than passes.
    const QStringList options = kinds.split(u'|');
    for (const QString &kind : options) {
        // JSON numbers arrive as doubles, so "int" means a double with no fractional part: 3
        // passes, 3.5 passes only as "number".
        if ((kind == u"int" && value.isDouble() && value.toDouble() == std::floor(value.toDouble()))
            || (kind == u"number" && value.isDouble()) || (kind == u"string" && value.isString())
            || (kind == u"bool" && value.isBool()) || (kind == u"array" && value.isArray())
            || (kind == u"object" && value.isObject()) || (kind == u"null" && value.isNull()))
            return true;
    }
    return false;
}

HttpResult HttpSession::exchange(QNetworkRequest request,
                                 const QByteArray &method,
                                 const QByteArray &body)
{
    request.setRawHeader("Accept", "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    // A raw clinicHeader wins over clinicId, so a test can send a value that is not a number or
    // another clinic's id.
    if (!clinicHeader.isEmpty())
        request.setRawHeader("X-Clinic-Id", clinicHeader);
    else if (clinicId)
        request.setRawHeader("X-Clinic-Id", QByteArray::number(*clinicId));
    if (!language.isEmpty())
        request.setRawHeader("Accept-Language", language);
    QNetworkReply *reply = m_network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait at 20 seconds; a reply still unfinished then has no status attribute, so
    // status reads as 0.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.retryAfter = reply->rawHeader("Retry-After");
    // Only a JSON object is kept. Any body that yields an empty object (an array, broken JSON, or
    // even "{}") becomes undefined below when it had bytes; an empty body keeps the empty object,
    // so data() and errors() answer empty.
    result.json = QJsonDocument::fromJson(result.body).object();
    if (result.json.toObject().isEmpty() && !result.body.isEmpty())
        result.json = QJsonValue(QJsonValue::Undefined);
    reply->deleteLater();
    return result;
}

HttpResult HttpSession::send(const QByteArray &method,
                             const QString &path,
                             const QJsonObject &body,
                             const QUrlQuery &query)
{
    QUrl url = m_base;
    // A query written into the path wins: "/patients?page=2" sends path base + "/patients" with
    // query page=2 and ignores the query argument. With no '?', mark is -1 and left(-1) keeps the
    // whole path.
    const qsizetype mark = path.indexOf(u'?');
    url.setPath(m_base.path() + path.left(mark));
    url.setQuery(mark >= 0 ? QUrlQuery(path.mid(mark + 1)) : query);
    QNetworkRequest request(url);
    QByteArray payload;
    // Only POST and PUT declare a JSON body; an empty body object sends no bytes though the
    // content type is still set. GET and DELETE never carry a body.
    if (method == "POST" || method == "PUT") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        if (!body.isEmpty())
            payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return exchange(request, method, payload);
}

HttpResult HttpSession::raw(const QByteArray &method,
                            const QString &path,
                            const QByteArray &body,
                            const QByteArray &contentType)
{
    QUrl url = m_base;
    // The path is appended with no query splitting, and the content type and body are whatever the
    // test passes.
    url.setPath(m_base.path() + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return exchange(request, method, body);
}

HttpResult HttpSession::upload(const QString &path, const QByteArray &data, const QString &fileName)
{
    // One form-data part named "image", always labelled image/png whatever the bytes are.
    QHttpMultiPart multipart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   u"form-data; name=\"image\"; filename=\"%1\""_s.arg(fileName));
    part.setHeader(QNetworkRequest::ContentTypeHeader, "image/png"_ba);
    part.setBody(data);
    multipart.append(part);

    QUrl url = m_base;
    url.setPath(m_base.path() + path);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    // Unlike exchange, the bearer header goes out even with an empty token, the clinic comes only
    // from clinicId, and no Accept-Language is sent.
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    if (clinicId)
        request.setRawHeader("X-Clinic-Id", QByteArray::number(*clinicId));
    // The multipart lives on this stack frame; the loop below returns only on finished, with no
    // timeout, so it outlives the upload.
    QNetworkReply *reply = m_network.post(request, &multipart);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // Only status, body and json are filled; contentType and retryAfter stay empty.
    result.json = QJsonDocument::fromJson(result.body).object();
    delete reply;
    return result;
}

HttpResult HttpSession::fetch(const QString &absolutePath)
{
    QUrl url = m_base;
    // setPath replaces the base path instead of appending, so absolutePath is taken from the
    // server root, outside /api.
    url.setPath(absolutePath);
    return exchange(QNetworkRequest(url), "GET", {});
}

ServerFixture::ServerFixture(const QJsonObject &publicSettings,
                             const QJsonObject &feed,
                             const std::function<void(ServerConfig &)> &adjust)
{
    ServerConfig config;
    config.publicSettings = publicSettings;
    // The feed and its picture are written only for a non-empty feed; any failure to create or
    // open them aborts the run. The files close at the end of the block, before the server starts.
    if (!feed.isEmpty()) {
        const QDir folder(HomeFeed::imageFolder(m_dataDir.path()));
        QFile file(folder.filePath(u"feed.json"_s));
        QFile picture(folder.filePath(u"tiny.png"_s));
        if (!folder.mkpath(u"."_s) || !file.open(QIODevice::WriteOnly)
            || !picture.open(QIODevice::WriteOnly))
            qFatal("cannot write the test feed");
        file.write(QJsonDocument(feed).toJson());
        picture.write(tinyPng());
        config.feedPath = file.fileName();
    }
    config.databasePath = u":memory:"_s;
    config.dataDir = m_dataDir.path();
    config.passwordIterations = 1000; // the digest form is the real one; only its cost is lowered
    config.maxJsonBodyBytes = 64 * 1024;
    config.maxImageBytes = 256 * 1024;
    // adjust runs after every default, so it can override any of them, such as the in-memory
    // database.
    if (adjust)
        adjust(config);
    m_server = std::make_unique<PracticeServer>(config);
    // start answers the listening port, 0 on failure; the base URL carries the /api prefix that
    // session paths are appended to.
    const quint16 port = m_server->start();
    if (port == 0)
        qFatal("the test server could not listen");
    m_base = QUrl(u"http://127.0.0.1:%1/api"_s.arg(port));
}

ServerFixture::Account ServerFixture::registerAccount(const QString &password)
{
    // The counter makes name, e-mail, phone and clinic name unique within this fixture: the third
    // account's phone ends in 1000003.
    ++m_accounts;
    Account account;
    account.http = session();
    account.email = u"user%1@example.test"_s.arg(m_accounts);
    account.phone = u"+96394%1"_s.arg(1000000 + m_accounts);
    const HttpResult result = account.http->post(u"/auth/register"_s,
                                                 {
                                                     {u"name"_s, u"Dr. Test %1"_s.arg(m_accounts)},
                                                     {u"phone"_s, account.phone},
                                                     {u"email"_s, account.email},
                                                     {u"date_of_birth"_s, QJsonValue::Null},
                                                     {u"gender"_s, u"female"_s},
                                                     {u"password"_s, password},
                                                     {u"password_confirmation"_s, password},
                                                     {u"clinic_name"_s,
                                                      u"Clinic %1"_s.arg(m_accounts)},
                                                 });
    // Anything but 201 aborts with the server's reply, since every later helper needs the token
    // and ids read below.
    if (result.status != 201)
        qFatal("registration failed: %s", result.body.constData());
    account.http->token = result.at(u"data.token"_s).toString();
    account.userId = result.at(u"data.user.id"_s).toInteger();
    account.clinicId = result.at(u"data.user.clinics[0].id"_s).toInteger();
    // Every later request from this session sends X-Clinic-Id for the account's first clinic.
    account.http->clinicId = account.clinicId;
    return account;
}

qint64 ServerFixture::addPatient(HttpSession &http, const QJsonObject &overrides)
{
    // A minimal patient; each override replaces a default or adds a field, so a test can vary one
    // field alone.
    QJsonObject body{{u"name"_s, u"Patient"_s},
                     {u"phone"_s, QJsonValue::Null},
                     {u"address"_s, QJsonValue::Null},
                     {u"age"_s, 30},
                     {u"gender"_s, u"male"_s},
                     {u"referring_doctor"_s, QJsonValue::Null}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    const HttpResult result = http.post(u"/patients"_s, body);
    if (result.status != 201)
        qFatal("adding a patient failed: %s", result.body.constData());
    return result.at(u"data.id"_s).toInteger();
}

qint64 ServerFixture::addTreatment(HttpSession &http, qint64 patientId, const QJsonObject &overrides)
{
    // Overrides replace whole top-level keys, so passing teeth replaces the entire tooth list.
    QJsonObject body{{u"treatment_type_id"_s, treatmentTypeId(u"endo"_s)},
                     {u"status"_s, u"in_progress"_s},
                     {u"date"_s, u"2025-03-10"_s},
                     {u"notes"_s, QJsonValue::Null},
                     {u"teeth"_s,
                      QJsonArray{QJsonObject{{u"tooth_number"_s, u"11"_s},
                                             {u"canal_length"_s, QJsonValue::Null}}}}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    const HttpResult result = http.post(u"/patients/%1/treatments"_s.arg(patientId), body);
    if (result.status != 201)
        qFatal("adding a treatment failed: %s", result.body.constData());
    return result.at(u"data.id"_s).toInteger();
}

qint64 ServerFixture::addAppointment(HttpSession &http,
                                     qint64 patientId,
                                     const QJsonObject &overrides)
{
    QJsonObject body{{u"patient_id"_s, patientId},
                     {u"treatment_type_id"_s, QJsonValue::Null},
                     {u"date"_s, u"2025-03-12"_s},
                     {u"time"_s, u"10:30"_s},
                     {u"notes"_s, QJsonValue::Null}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        body.insert(it.key(), it.value());
    const HttpResult result = http.post(u"/appointments"_s, body);
    if (result.status != 201)
        qFatal("adding an appointment failed: %s", result.body.constData());
    return result.at(u"data.id"_s).toInteger();
}

qint64 ServerFixture::treatmentTypeId(const QString &englishWord) const
{
    // Matches the word anywhere in the English name and takes the lowest id among matches;
    // SQLite's LIKE ignores ASCII case.
    return m_server->database()
        .scalar(u"SELECT id FROM treatment_types WHERE name_en LIKE ? ORDER BY id LIMIT 1"_s,
                {QVariant(u'%' + englishWord + u'%')})
        .toLongLong();
}

qint64 ServerFixture::addNotification(qint64 userId, qint64 clinicId, bool read)
{
    // A positive clinicId is bound as is; otherwise the column gets a typed null, the every-clinic
    // case. A read notification gets a fixed read_at, an unread one a null.
    return m_server->database()
        .insert(u"INSERT INTO notifications (user_id, clinic_id, title, body, read_at, created_at) "
                "VALUES (?, ?, 'Title', 'Body', ?, '2025-01-01T10:00:00Z')"_s,
                {userId,
                 clinicId > 0 ? QVariant(clinicId) : QVariant(QMetaType(QMetaType::LongLong)),
                 read ? QVariant(u"2025-01-02T10:00:00Z"_s)
                      : QVariant(QMetaType(QMetaType::QString))});
}

QByteArray ServerFixture::tinyPng()
{
    // A 1x1 transparent PNG.
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhf"
                                  "DwAChwGA60e6kgAAAABJRU5ErkJggg==");
}
