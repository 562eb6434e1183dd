/*
 * Every method takes the one mutex, so fail's read-modify-write of an entry cannot interleave with
 * another thread's. fail counts failures per key and sets a block time, waitFor only reads that
 * time, and succeed drops the key's whole history.
 */
#include "attempt_throttle.h"

#include <QMutexLocker>

#include <algorithm>

std::optional<std::chrono::seconds> AttemptThrottle::waitFor(const QString &key) const
{
    const QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(key);
    const Clock::time_point now = Clock::now();
    if (it == m_entries.cend() || now >= it->blockedUntil)
        return std::nullopt;
    // Whole seconds, rounded up, as Retry-After carries them.
    const auto left = std::chrono::ceil<std::chrono::seconds>(it->blockedUntil - now);
    return std::max(left, std::chrono::seconds(1));
}

void AttemptThrottle::fail(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    const Clock::time_point now = Clock::now();
    // Forget keys that have gone quiet, so the table cannot grow without bound.
    if (m_entries.size() > 10000) {
        m_entries.removeIf(
            [&](const auto &entry) { return now - entry.value().last > m_policy.window; });
    }
    Entry &entry = m_entries[key];
    // A key whose last failure is older than the window starts counting from zero again.
    if (entry.failures > 0 && now - entry.last > m_policy.window)
        entry = {};
    ++entry.failures;
    entry.last = now;
    const int over = entry.failures - m_policy.freeFailures;
    if (over < 0)
        return;
    // With the default policy the 5th failure blocks 1 s, the 6th 2 s, the 7th 4 s, and from the
    // 15th on the 900 s cap holds; the shift stops at 20 so the product cannot overflow.
    auto delay = m_policy.firstDelay * (1LL << std::min(over, 20));
    entry.blockedUntil = now + std::min<std::chrono::seconds>(delay, m_policy.maxDelay);
}

void AttemptThrottle::succeed(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_entries.remove(key);
}
