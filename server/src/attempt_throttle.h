#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <chrono>
#include <optional>

// Slows repeated failures of one kind of attempt (sign-in, password reset) per key: an account's
// identifier and a client's address are each a key. Once a key has failed `freeFailures` times
// within the window, every further attempt waits a delay that doubles with each failure, up to
// `maxDelay`; a key that stays quiet for the window is forgotten. Safe from every worker thread.
class AttemptThrottle final
{
public:
    using Clock = std::chrono::steady_clock;

    struct Policy
    {
        int freeFailures = 5;
        std::chrono::seconds firstDelay{1};
        std::chrono::seconds maxDelay{15 * 60};
        std::chrono::seconds window{15 * 60};
    };

    explicit AttemptThrottle(Policy policy)
        : m_policy(policy)
    {}

    // How long the key must still wait, or nothing when it may try now.
    std::optional<std::chrono::seconds> waitFor(const QString &key) const;
    void fail(const QString &key);
    void succeed(const QString &key);

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point blockedUntil;
    };

    Policy m_policy;
    mutable QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
