#pragma once

#include "core/network/http_client.h"
#include "core/network/http_timeouts.h"
#include "core/network/json_body.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ApiBaseStore;
class ApiCache;
class HttpTransport;
class OfflineController;

// The one client of the practice server. It adds the bearer token and the clinic to every
// request, unwraps the reply envelope, keeps every successful read in the read cache and serves
// it while offline, refuses writes while offline (sign-out excepted) and reports successful
// writes through the data-change callback. All failures are thrown as ApiException.
//
// The token is sent only to an https server, or to a loopback one (the local practice server);
// any other address fails the request. Redirects are followed only within the same origin.
class ApiClient final : public HttpClient
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApiClient)

public:
    // The program's client: the read cache under the user's documents folder and the platform's
    // connectivity watch.
    explicit ApiClient(QObject *parent = nullptr);
    // A client over the given cache and offline controller (tests, benchmarks); takes both.
    ApiClient(std::unique_ptr<ApiCache> cache,
              OfflineController *offline,
              QObject *parent = nullptr);
    ~ApiClient() override;

    // Adopts the stored `api_base`, or the built-in address when none is stored; a stored address
    // of the retired server is removed from the store first. Run before the first request.
    void loadBaseUrl(ApiBaseStore &store);
    // Prepares the read cache folder, then starts the connectivity watch.
    QCoro::Task<void> initOffline();
    // Empties the read cache (sign-out, account deletion).
    QCoro::Task<void> clearOfflineCache();

    QCoro::Task<QJsonValue> get(QString path, GetOptions options = {}) override;
    QCoro::Task<QJsonValue> post(QString path,
                                 std::optional<QJsonValue> data = std::nullopt) override;
    QCoro::Task<QJsonValue> put(QString path, QJsonValue data) override;
    QCoro::Task<QJsonValue> deleteResource(QString path) override;
    QCoro::Task<QJsonValue> upload(QString path, QString filePath) override;
    // Writes whose body keeps its keys in the order they were added.
    QCoro::Task<QJsonValue> postBody(QString path, JsonBody body);
    QCoro::Task<QJsonValue> putBody(QString path, JsonBody body) override;

    bool isAuthenticated() const;
    const std::optional<QString> &token() const { return m_token; }
    void setToken(std::optional<QString> token);
    std::optional<qint64> clinicId() const { return m_clinicId; }
    void setClinicId(std::optional<qint64> clinicId);
    QString baseUrl() const override { return m_baseUrl; }
    // The interface language sent as `Accept-Language` ("ar" or "en"), so the server words its
    // messages in it.
    QString language() const { return m_language; }
    void setLanguage(const QString &language);

    // Called after every successful write that changes practice data; the root sets it to
    // DataRefresh::bump.
    const std::function<void()> &onDataChanged() const { return m_onDataChanged; }
    void setOnDataChanged(std::function<void()> callback);

    ApiCache *cache() const { return m_cache.get(); }
    OfflineController *offline() const { return m_offline; }

    HttpTimeouts timeouts() const;
    void setTimeouts(HttpTimeouts timeouts);

Q_SIGNALS:
    // A signed-in request was answered 401: the server has ended the session (the token was
    // revoked or has expired). The session controller signs out locally.
    void sessionRejected();

private:
    QCoro::Task<QJsonValue> send(QByteArray verb,
                                 QString path,
                                 ApiQuery query,
                                 std::optional<QByteArray> jsonBody,
                                 QString uploadFile,
                                 QByteArray *receivedBody = nullptr);
    QCoro::Task<QJsonValue> mutate(QByteArray verb,
                                   QString path,
                                   std::optional<QByteArray> jsonBody,
                                   QString uploadFile);
    QCoro::Task<std::optional<QJsonValue>> readCache(QString key);
    QCoro::Task<bool> serverAnswers();
    static bool allowOfflineWrite(const QString &path);
    static bool shouldRefresh(const QString &path);
    void ensureSafeBaseUrl() const;

    std::optional<QString> m_token;
    std::optional<qint64> m_clinicId;
    QString m_baseUrl;
    QString m_language = QStringLiteral("ar");
    std::function<void()> m_onDataChanged;
    std::unique_ptr<ApiCache> m_cache;
    OfflineController *m_offline = nullptr;
    HttpTransport *m_transport = nullptr;
};
