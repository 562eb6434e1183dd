#pragma once

// What a page finds around it in the program, for tests that show one in a window of its own:
// a server client signed in to clinic 3 that talks to a loopback server (read cache in a
// temporary folder, a connectivity source whose lookups answer `online`), the data-change
// signal the client bumps, the session as the page sees it (a fake the test drives), and a
// lookup that publishes the three. A harness derives from it and adds its page:
//
//     struct NotesHarness : PageHost<>
//     {
//         ~NotesHarness() { window.reset(); } // before members the page may still use
//         NotesScreen *open() { return showInWindow(new NotesScreen(newWindow(1200, 820))); }
//     };
//
// `Session` is FakeSessionView or a richer fake of the same interface.

#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/state/data_refresh.h"
#include "core/widgets/session_view.h"
#include "fake_connectivity.h"
#include "fake_session_view.h"
#include "lookup/lookup.h"
#include "loopback_http_server.h"
#include "net_test_helpers.h"
#include "test_ui.h"

#include <QLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

template<class Session = FakeSessionView>
struct PageHost
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    MemoryApiBaseStore base;
    bool online = true;
    FakeConnectivity *connectivity = nullptr;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;
    DataRefresh refresh;
    Session session;
    Lookup lookup;
    std::unique_ptr<QWidget> window;

    PageHost()
    {
        TestUi::setUp();
        server.listen();
        base.stored = server.baseUrl();
        auto source = std::make_unique<FakeConnectivity>();
        source->onlineFlag = &online;
        connectivity = source.get();
        offline = new OfflineController(std::move(source), QStringLiteral("localhost"));
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(dir.path()), offline);
        api->loadBaseUrl(base);
        api->setToken(QStringLiteral("token"));
        api->setClinicId(3);
        api->setOnDataChanged([this] { refresh.bump(); });
        lookup.template publish<HttpClient>(api.get());
        lookup.template publish<SessionView>(&session, &SessionView::changed);
        lookup.template publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
    }

    ~PageHost() { window.reset(); }
    Q_DISABLE_COPY_MOVE(PageHost)

    // A new, empty window in the session's direction with the lookup on it; the widget made with
    // it as parent goes in with showInWindow().
    QWidget *newWindow(int width, int height)
    {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(session.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        lookup.installOn(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(width, height);
        return window.get();
    }

    template<class W>
    W *showInWindow(W *widget)
    {
        window->layout()->addWidget(widget);
        window->show();
        return widget;
    }

    // The connection is lost: lookups fail from now on and the client knows it at once.
    void goOffline()
    {
        online = false;
        offline->markOffline();
    }
};
