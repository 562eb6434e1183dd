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
#include "fake_connectivity.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QJsonValue>
#include <QTimer>

#include <optional>
#include <stdexcept>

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
