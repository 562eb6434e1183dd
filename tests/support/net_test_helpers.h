#pragma once

// Helpers for tests of code built on the server client (link quillara_net and
// quillara_test_support):
//
//   FakeConnectivity   a scripted connectivity source for OfflineController: interface kinds,
//                      a failing platform, a slow or failing DNS lookup, interface change events.
//   awaitCall(task)    runs a client call to its end and hands back its value or its
//                      ApiException (QCoro::waitFor loses exceptions).
//
//     auto offline = new OfflineController(std::make_unique<FakeConnectivity>(), u"localhost"_s);
//     ApiClient api(std::make_unique<ApiCache>(tempDir.path()), offline);
//     api.loadBaseUrl(store);  // a store answering server.baseUrl()
//     const CallOutcome outcome = awaitCall(api.get(u"/patients"_s));
//     QVERIFY(outcome.error && outcome.error->isOffline());

#include "core/api/api_base_store.h"
#include "core/api/api_exception.h"
#include "core/offline/connectivity_source.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QJsonValue>
#include <QTimer>

#include <optional>
#include <stdexcept>

class FakeConnectivity final : public ConnectivitySource
{
public:
    QStringList kinds{QStringLiteral("wifi")};
    bool kindsFail = false;
    bool watchFails = false;
    bool resolvable = true;
    // How long a lookup takes; one longer than the caller's limit ends at the limit, unresolved.
    std::chrono::milliseconds lookupTime{0};

    int kindCalls = 0;
    int lookupCalls = 0;
    bool watching = false;

    QCoro::Task<QStringList> interfaceKinds() override
    {
        ++kindCalls;
        if (kindsFail)
            throw std::runtime_error("connectivity unavailable");
        // A copy: QCoro 0.8 moves from an lvalue handed to co_return, members included.
        co_return QStringList(kinds);
    }

    QCoro::Task<void> watchInterfaces() override
    {
        if (watchFails)
            throw std::runtime_error("no watch");
        watching = true;
        co_return;
    }

    void unwatchInterfaces() override { watching = false; }

    QCoro::Task<bool> resolves(QString, std::chrono::milliseconds limit) override
    {
        ++lookupCalls;
        const bool answer = resolvable && lookupTime <= limit;
        const auto wait = std::min(lookupTime, limit);
        if (wait.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(wait);
            co_await timer;
        }
        co_return answer;
    }

    void changeInterfaces() { Q_EMIT interfacesChanged(); }
};

// An `api_base` preference held in memory.
class MemoryApiBaseStore final : public ApiBaseStore
{
public:
    explicit MemoryApiBaseStore(std::optional<QString> value = std::nullopt)
        : stored(std::move(value))
    {}

    std::optional<QString> apiBase() const override { return stored; }
    void removeApiBase() override
    {
        stored.reset();
        ++removals;
    }

    std::optional<QString> stored;
    int removals = 0;
};

struct CallOutcome
{
    std::optional<QJsonValue> value;
    std::optional<ApiException> error;
};

namespace NetTest {
inline QCoro::Task<void> capture(QCoro::Task<QJsonValue> task, CallOutcome *outcome)
{
    try {
        outcome->value = co_await std::move(task);
    } catch (const ApiException &error) {
        outcome->error = error;
    }
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::optional<ApiException> *error)
{
    try {
        co_await std::move(task);
    } catch (const ApiException &caught) {
        *error = caught;
    }
}
} // namespace NetTest

inline CallOutcome awaitCall(QCoro::Task<QJsonValue> task)
{
    CallOutcome outcome;
    QCoro::waitFor(NetTest::capture(std::move(task), &outcome));
    return outcome;
}

// The ApiException of a call without a value, or nothing when it succeeded.
inline std::optional<ApiException> awaitVoid(QCoro::Task<void> task)
{
    std::optional<ApiException> error;
    QCoro::waitFor(NetTest::captureVoid(std::move(task), &error));
    return error;
}
