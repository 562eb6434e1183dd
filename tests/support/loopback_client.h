#pragma once

// A server client against the loopback test server, without widgets: its read cache in a
// temporary folder, the server's address from a store in memory and a connectivity source the
// test scripts (online until it says otherwise). Tests add the token, the timeouts and the
// data-change callback they need:
//
//     LoopbackClient c;
//     c.server.on("GET", u"/patients"_s, ScriptedReply::json(200, QJsonObject{}));
//     c.api->setToken(u"token"_s);
//     const CallOutcome outcome = awaitCall(c.api->get(u"/patients"_s));

#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "fake_connectivity.h"
#include "loopback_http_server.h"
#include "net_test_helpers.h"

#include <QTemporaryDir>

#include <memory>

struct LoopbackClient
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    bool listening = false;
    MemoryApiBaseStore base;
    FakeConnectivity *connectivity = nullptr;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;

    LoopbackClient()
    {
        listening = server.listen();
        base.stored = server.baseUrl();
        auto source = std::make_unique<FakeConnectivity>();
        connectivity = source.get();
        offline = new OfflineController(std::move(source), QStringLiteral("localhost"));
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(dir.path()), offline);
        api->loadBaseUrl(base);
    }
    Q_DISABLE_COPY_MOVE(LoopbackClient)
};
