#pragma once

// The program's root as a test builds it in a folder of its own: the server client keeps its read
// cache in `documents` and learns the network from a connectivity the test makes, the session
// reads `preferencesFile` and keeps its token in memory.
//
//     QuillaraApp app(testAppSetup(dir.filePath(u"documents"_s), preferencesFile));

#include "core/api/api_client.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/state/session_controller.h"
#include "fake_connectivity.h"
#include "main.h"

#include <functional>
#include <memory>

using MakeConnectivity = std::function<std::unique_ptr<ConnectivitySource>()>;

inline QuillaraAppSetup testAppSetup(
    const QString &documents,
    const QString &preferencesFile,
    MakeConnectivity connectivity = [] { return std::make_unique<FakeConnectivity>(); },
    const QString &reachabilityHost = QStringLiteral("localhost"))
{
    QuillaraAppSetup setup;
    setup.makeApi = [documents, connectivity, reachabilityHost] {
        auto *offline = new OfflineController(connectivity(), reachabilityHost);
        return std::make_unique<ApiClient>(std::make_unique<ApiCache>(documents), offline);
    };
    setup.makeSession = [preferencesFile](ApiClient *api, AuthRepositoryImpl *auth) {
        return std::make_unique<SessionController>(api,
                                                   auth,
                                                   std::make_unique<Preferences>(preferencesFile),
                                                   std::make_unique<MemorySecretStore>());
    };
    return setup;
}
