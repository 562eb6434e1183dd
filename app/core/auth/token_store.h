#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

class ApiClient;
class Preferences;
class SecretStore;

// The one keeper of the bearer token: it reads the token at start, hands it to the server client,
// keeps it in the system's secret store at sign-in and clears both at sign-out. Nothing else
// writes the client's token. When no secret store can be reached, a sign-in holds for the current
// run only; the token is never written anywhere in clear. A plain token that an earlier version
// left in the preferences is taken as it is and moved into the secret store.
//
//     co_await tokens.restore();     // start-up: the client holds the stored token, or none
//     co_await tokens.keep(token);   // sign-in
//     co_await tokens.clear();       // sign-out
class TokenStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TokenStore)

public:
    TokenStore(ApiClient *api,
               Preferences *preferences,
               std::unique_ptr<SecretStore> secrets,
               QObject *parent = nullptr);
    ~TokenStore() override;

    // The name under which the token is kept in the secret store.
    static QString secretKey();

    SecretStore &secrets() const { return *m_secrets; }

    // What start-up learnt of the stored token.
    enum class Restored {
        Token,
        NoToken,
        // The store said it is unavailable, or did not answer within two seconds: a token may be
        // kept there all the same.
        StoreUnavailable,
    };

    // Start-up: the client takes the stored token, or none. A secret store that does not answer
    // within two seconds leaves the client without a token; its answer, when it comes, still
    // goes to the client (arrivedLate()) unless a sign-in or sign-out has happened meanwhile.
    QCoro::Task<Restored> restore();
    // Sign-in: the client takes the token at once, then the secret store keeps it.
    QCoro::Task<> keep(QString token);
    // Sign-out: the client forgets the token at once, then the secret store.
    QCoro::Task<> clear();

Q_SIGNALS:
    // The stored token came after start-up had gone on without it; the client holds it now.
    void arrivedLate();

private:
    ApiClient *m_api = nullptr;
    Preferences *m_preferences = nullptr;
    std::unique_ptr<SecretStore> m_secrets;
    // Raised by every sign-in and sign-out: a late answer of the store read at start-up is then
    // no longer wanted.
    quint64 m_changes = 0;
};
