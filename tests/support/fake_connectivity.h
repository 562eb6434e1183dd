#pragma once

// A scripted connectivity source for OfflineController, the one every client test uses: interface
// kinds, a failing platform, a slow or failing DNS lookup, interface change events.
//
//     auto source = std::make_unique<FakeConnectivity>(/*online=*/false);
//     auto *offline = new OfflineController(std::move(source), u"localhost"_s);
//
// Online means an interface of kind "wifi" and a lookup that resolves; `onlineFlag`, when set,
// decides the lookup instead of `resolvable`, so a test can go offline after the source is handed
// over.

#include "core/offline/connectivity_source.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <stdexcept>

class FakeConnectivity final : public ConnectivitySource
{
public:
    explicit FakeConnectivity(bool online = true) { setOnline(online); }

    void setOnline(bool online)
    {
        kinds = QStringList{online ? QStringLiteral("wifi") : QStringLiteral("none")};
        resolvable = online;
    }

    QStringList kinds{QStringLiteral("wifi")};
    bool kindsFail = false;
    // How long the interface list takes.
    std::chrono::milliseconds kindsTime{0};
    bool watchFails = false;
    bool resolvable = true;
    const bool *onlineFlag = nullptr;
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
        if (kindsTime.count() > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(kindsTime);
            co_await timer;
        }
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
        const bool reachable = onlineFlag ? *onlineFlag : resolvable;
        const bool answer = reachable && lookupTime <= limit;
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
