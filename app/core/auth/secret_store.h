#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

// Where the bearer token is kept between runs: the operating system's secret store, never a file in
// clear. Every call completes; a store that cannot be used answers `Unavailable` (reads) or false
// (writes and removals), and the caller carries on without it.
class SecretStore
{
public:
    enum class Status { Found, NotFound, Unavailable };

    struct ReadResult
    {
        Status status = Status::NotFound;
        QString value;
    };

    virtual ~SecretStore() = default;

    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // True when the entry is gone afterwards, also when there was none.
    virtual QCoro::Task<bool> remove(QString key) = 0;
};

// The system's secret store through QtKeychain (the Secret Service on Linux, the per-user data
// protection on Windows). Entries are filed under the given service name.
class KeychainSecretStore final : public SecretStore
{
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("Quillara"));

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};

// Keeps secrets in memory for the life of the object: tests, and runs that must not touch the
// system's store.
class MemorySecretStore final : public SecretStore
{
public:
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    // Makes every call answer as a store that cannot be reached.
    void setAvailable(bool available) { m_available = available; }
    bool contains(const QString &key) const { return m_values.contains(key); }
    std::optional<QString> value(const QString &key) const;

private:
    QHash<QString, QString> m_values;
    bool m_available = true;
};
