#pragma once

// What a page finds around it in the program, for tests that show one in a window of its own:
// the loopback client (loopback_client.h) signed in to clinic 3, its connectivity's lookups
// answering `online`, the data-change signal the client bumps, the session as the page sees it (a fake the test drives), and a
// lookup that publishes the three. A harness derives from it and adds its page:
//
//     struct NotesHarness : PageHost<>
//     {
//         ~NotesHarness() { window.reset(); } // before members the page may still use
//         NotesScreen *open() { return showInWindow(new NotesScreen(newWindow(1200, 820))); }
//     };
//
// `Session` is FakeSessionView or a richer fake of the same interface.

#include "core/state/data_refresh.h"
#include "core/widgets/session_view.h"
#include "fake_session_view.h"
#include "lookup/lookup.h"
#include "loopback_client.h"
#include "test_ui.h"

#include <QCoreApplication>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

template<class Session = FakeSessionView>
struct PageHost : LoopbackClient
{
    bool online = true;
    DataRefresh refresh;
    Session session;
    Lookup lookup;
    std::unique_ptr<QWidget> window;

    PageHost()
    {
        TestUi::setUp();
        connectivity->onlineFlag = &online;
        api->setToken(QStringLiteral("token"));
        api->setClinicId(3);
        api->setOnDataChanged([this] { refresh.bump(); });
        lookup.template publish<HttpClient>(api.get());
        lookup.template publish<SessionView>(&session, &SessionView::changed);
        lookup.template publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
    }

    ~PageHost()
    {
        window.reset();
        // A dialog that went with the window hands its result to whoever waits on it through
        // the event loop; let that run now, so that no wait outlives the test (the last row of a
        // test has no later event loop to run it in).
        QCoreApplication::sendPostedEvents();
    }
    Q_DISABLE_COPY_MOVE(PageHost)

    // A new, empty window in the session's language with the lookup on it; the widget made with
    // it as parent goes in with showInWindow(). As in the program, the direction is the whole
    // application's: a widget made without a parent and placed later starts in it too.
    QWidget *newWindow(int width, int height)
    {
        TestUi::setLanguage(session.arabic);
        window = std::make_unique<QWidget>();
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
