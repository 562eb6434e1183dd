#include "core/auth/secret_store.h"

#include <QCoroSignal>
#include <QLibrary>
#include <QPointer>
#include <QtConcurrentRun>

#include <qt6keychain/keychain.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// A secret-store daemon that hangs must not hold the start-up or the sign-out for ever.
constexpr auto jobTimeLimit = 20s;

// Runs the job to its end. False when it did not finish in time; the job then deletes itself
// whenever it does finish.
QCoro::Task<bool> runJob(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, job, [&finished] { finished = true; });
    job->start();
    if (!finished) {
        const auto result = co_await qCoro(job, &QKeychain::Job::finished, jobTimeLimit);
        if (!result && !finished) {
            QObject::disconnect(job, nullptr, nullptr, nullptr);
            QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
            co_return false;
        }
    }
    co_return true;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service)
    : m_service(std::move(service))
{
#ifdef Q_OS_LINUX
    // The keyring's client library and the GLib stack under it take a few milliseconds to load
    // and link: done on the thread pool now, the first read at start-up finds them in place.
    (void) QtConcurrent::run([] { QLibrary(QStringLiteral("secret-1"), 0).load(); });
#endif
}

QCoro::Task<SecretStore::ReadResult> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    if (!co_await runJob(job))
        co_return ReadResult{Status::Unavailable, {}};
    ReadResult result;
    switch (job->error()) {
    case QKeychain::NoError:
        result = {Status::Found, job->textData()};
        break;
    case QKeychain::EntryNotFound:
        result = {Status::NotFound, {}};
        break;
    default:
        result = {Status::Unavailable, {}};
        break;
    }
    job->deleteLater();
    co_return result;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QString value)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    if (!co_await runJob(job))
        co_return false;
    const bool ok = job->error() == QKeychain::NoError;
    job->deleteLater();
    co_return ok;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(key);
    if (!co_await runJob(job))
        co_return false;
    const auto error = job->error();
    job->deleteLater();
    co_return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

QCoro::Task<SecretStore::ReadResult> MemorySecretStore::read(QString key)
{
    if (!m_available)
        co_return ReadResult{Status::Unavailable, {}};
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        co_return ReadResult{Status::NotFound, {}};
    co_return ReadResult{Status::Found, *it};
}

QCoro::Task<bool> MemorySecretStore::write(QString key, QString value)
{
    if (!m_available)
        co_return false;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemorySecretStore::remove(QString key)
{
    if (!m_available)
        co_return false;
    m_values.remove(key);
    co_return true;
}

std::optional<QString> MemorySecretStore::value(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}
