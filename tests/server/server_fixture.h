#pragma once

#include "practice_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>

// One HTTP exchange, read back whole.
struct HttpResult
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
    QJsonValue json;

    QJsonValue data() const { return json.toObject().value(QStringLiteral("data")); }
    QJsonObject errors() const
    {
        return json.toObject().value(QStringLiteral("errors")).toObject();
    }
    // A member by a dotted path below the reply ("data.user.clinics[0].id").
    QJsonValue at(const QString &path) const;
};

// Talks to a server over real HTTP, waiting for each reply in a local event loop (the server
// answers from the same loop when it runs in this process).
class HttpSession final
{
public:
    explicit HttpSession(QUrl base)
        : m_base(std::move(base))
    {}

    QString token;
    std::optional<qint64> clinicId;
    QByteArray clinicHeader; // sent as X-Clinic-Id in place of clinicId when set
    QByteArray language;     // sent as Accept-Language when set

    HttpResult send(const QByteArray &method,
                    const QString &path,
                    const QJsonObject &body = {},
                    const QUrlQuery &query = {});
    HttpResult raw(const QByteArray &method,
                   const QString &path,
                   const QByteArray &body,
                   const QByteArray &contentType);
    HttpResult upload(const QString &path, const QByteArray &data, const QString &fileName);
    HttpResult fetch(const QString &absolutePath); // a path outside /api, e.g. an image

    HttpResult get(const QString &path, const QUrlQuery &query = {})
    {
        return send("GET", path, {}, query);
    }
    HttpResult post(const QString &path, const QJsonObject &body = {})
    {
        return send("POST", path, body);
    }
    HttpResult put(const QString &path, const QJsonObject &body) { return send("PUT", path, body); }
    HttpResult del(const QString &path) { return send("DELETE", path); }

private:
    HttpResult exchange(class QNetworkRequest request,
                        const QByteArray &method,
                        const QByteArray &body);

    QUrl m_base;
    QNetworkAccessManager m_network;
};

// A server inside the test process on a free loopback port, with an in-memory database, its own
// upload folder and cheap password digests. A non-empty `feed` is written as the home feed's
// file, with the picture "tiny.png" beside it in the data folder's feed folder.
class ServerFixture final
{
public:
    explicit ServerFixture(const QJsonObject &publicSettings = {},
                           const QJsonObject &feed = {},
                           const std::function<void(ServerConfig &)> &adjust = {});

    PracticeServer &server() { return *m_server; }
    Database &db() { return m_server->database(); }
    QUrl base() const { return m_base; }
    QString dataDir() const { return m_dataDir.path(); }
    std::unique_ptr<HttpSession> session() { return std::make_unique<HttpSession>(m_base); }

    struct Account
    {
        std::unique_ptr<HttpSession> http;
        qint64 userId = 0;
        qint64 clinicId = 0;
        QString email;
        QString phone;
    };
    // Registers a new account with its own clinic; the session carries its token and clinic.
    Account registerAccount(const QString &password = QStringLiteral("secret-pass"));

    qint64 addPatient(HttpSession &http, const QJsonObject &overrides = {});
    qint64 addTreatment(HttpSession &http, qint64 patientId, const QJsonObject &overrides = {});
    qint64 addAppointment(HttpSession &http, qint64 patientId, const QJsonObject &overrides = {});
    qint64 treatmentTypeId(const QString &englishWord) const;
    // clinicId 0: a notification for every clinic of the user.
    qint64 addNotification(qint64 userId, qint64 clinicId, bool read = false);

    static QByteArray tinyPng();

private:
    QTemporaryDir m_dataDir;
    std::unique_ptr<PracticeServer> m_server;
    QUrl m_base;
    int m_accounts = 0;
};

// Checks a member's JSON kind: "int", "number", "string", "bool", "array", "object", "null",
// or alternatives joined by "|" ("string|null").
bool hasKind(const QJsonValue &value, const QString &kinds);
