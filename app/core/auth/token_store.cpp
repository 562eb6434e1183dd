#include "core/auth/token_store.h"

#include "core/api/api_client.h"
#include "core/api/start_task.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/utils/owner_guard.h"

#include <QCoroFuture>
#include <QFutureInterface>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace {

// How long start-up waits for the secret store (a locked or absent keyring may never answer).
constexpr std::chrono::milliseconds secretStoreWait{2000};

struct PendingRead
{
    std::optional<SecretStore::ReadResult> result;
    bool gaveUp = false;
    std::function<void(SecretStore::ReadResult)> late;
    // Finished by the answer or by the time limit, whichever comes first. (A future rather than
    // the timer's own signal: QCoro binds that private signal's tag to a null reference.)
    QFutureInterface<void> ready;

    void wakeUp()
    {
        if (!ready.isFinished())
            ready.reportFinished();
    }
};

QCoro::Task<> runRead(SecretStore *store, QString key, std::shared_ptr<PendingRead> pending)
{
    SecretStore::ReadResult result = co_await store->read(std::move(key));
    if (pending->gaveUp) {
        pending->late(std::move(result));
        co_return;
    }
    pending->result = std::move(result);
    pending->wakeUp();
}

// The store's answer within `limit`, or nothing; an answer after that goes to `late`.
QCoro::Task<std::optional<SecretStore::ReadResult>> readWithin(
    SecretStore *store,
    QString key,
    std::chrono::milliseconds limit,
    std::function<void(SecretStore::ReadResult)> late)
{
    auto pending = std::make_shared<PendingRead>();
    pending->late = std::move(late);
    pending->ready.reportStarted();
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(&wake, &QTimer::timeout, [pending] { pending->wakeUp(); });
    wake.start(limit);
    startTask(runRead(store, std::move(key), pending), "secret store read");
    if (!pending->result) {
        QFuture<void> ready = pending->ready.future();
        co_await ready;
    }
    pending->gaveUp = !pending->result;
    co_return pending->result;
}

} // namespace

TokenStore::TokenStore(ApiClient *api,
                       Preferences *preferences,
                       std::unique_ptr<SecretStore> secrets,
                       QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_preferences(preferences)
    , m_secrets(std::move(secrets))
{
    Q_ASSERT(m_api && m_preferences && m_secrets);
}

TokenStore::~TokenStore() = default;

QString TokenStore::secretKey()
{
    return PreferenceKeys::token.toString();
}

QCoro::Task<TokenStore::Restored> TokenStore::restore()
{
    const OwnerGuard guard(this);
    // An earlier version kept the token in the preferences in clear: take it as it is, and move
    // it to the secret store. When the store cannot take it, it stays where it was rather than
    // signing the user out.
    if (const auto legacy = m_preferences->text(PreferenceKeys::token)) {
        m_api->setToken(*legacy);
        bool moved = true;
        if (!legacy->isEmpty())
            moved = co_await m_secrets->write(secretKey(), *legacy);
        if (guard && moved)
            m_preferences->remove(PreferenceKeys::token);
        co_return legacy->isEmpty() ? Restored::NoToken : Restored::Token;
    }

    const quint64 changes = m_changes;
    const auto late = [self = QPointer(this), changes](SecretStore::ReadResult result) {
        if (!self || self->m_changes != changes || self->m_api->isAuthenticated()
            || result.status != SecretStore::Status::Found)
            return;
        self->m_api->setToken(result.value);
        Q_EMIT self->arrivedLate();
    };
    const std::optional<SecretStore::ReadResult> stored = co_await readWithin(m_secrets.get(),
                                                                              secretKey(),
                                                                              secretStoreWait,
                                                                              late);
    if (!guard)
        co_return Restored::NoToken;
    if (stored && stored->status == SecretStore::Status::Found) {
        m_api->setToken(stored->value);
        co_return Restored::Token;
    }
    m_api->setToken(std::nullopt);
    if (!stored || stored->status == SecretStore::Status::Unavailable)
        co_return Restored::StoreUnavailable;
    co_return Restored::NoToken;
}

QCoro::Task<> TokenStore::keep(QString token)
{
    const OwnerGuard guard(this);
    const quint64 changes = ++m_changes;
    m_api->setToken(token);
    const bool stored = co_await m_secrets->write(secretKey(), token);
    if (!guard)
        co_return;
    m_preferences->remove(PreferenceKeys::token);
    // Signed out while the store was busy: the sign-out's removal may have come first.
    if (stored && changes != m_changes && !m_api->isAuthenticated())
        co_await m_secrets->remove(secretKey());
}

QCoro::Task<> TokenStore::clear()
{
    ++m_changes;
    m_api->setToken(std::nullopt);
    m_preferences->remove(PreferenceKeys::token);
    co_await m_secrets->remove(secretKey());
}
