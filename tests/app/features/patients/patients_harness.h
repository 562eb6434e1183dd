/*
 * Hosts the patients page in a window of its own for tests, wiring a real server client to a
 * loopback server and a fake session and connectivity source. The constructor builds the client
 * and publishes it, the session and the refresh counter in a lookup. open() installs that lookup
 * on a fresh window and only then creates the screen inside it, so the screen is made with those
 * services in place. The current engine context is set for the harness's lifetime, and the
 * destructor drops the window before clearing it. The helpers build the JSON rows and pages the
 * server is scripted with.
 */
#pragma once

// The patients page in a window of its own, the way the program hosts it: the server client
// talks to a loopback server (with a read cache in a temporary folder and a connectivity source
// the test switches), the session is a fake the test drives, and the URL launcher channel records
// the links handed to it.

#include "core/api/api_base_store.h"
#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/state/data_refresh.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/session_view.h"
#include "engine/app_lifecycle.h"
#include "engine/channels.h"
#include "engine/engine_context.h"
#include "engine/messenger.h"
#include "fake_connectivity.h"
#include "fake_session_view.h"
#include "fake_url_launcher.h"
#include "features/patients/patients_screen.h"
#include "lookup/lookup.h"
#include "loopback_http_server.h"
#include "test_ui.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

using FakePatientsSession = FakeSessionView;

// Base-URL store that returns whatever the harness puts in base and ignores removal, so the client
// keeps pointing at the loopback server.
class HarnessBase final : public ApiBaseStore
{
public:
    QString base;
    std::optional<QString> apiBase() const override { return base; }
    void removeApiBase() override {}
};

// Builds a treatment type with an id and both names, for filling the session's list of types.
inline LookupItem treatmentType(qint64 id, const QString &ar, const QString &en)
{
    LookupItem item;
    item.id = id;
    item.nameAr = ar;
    item.nameEn = en;
    return item;
}

// Builds a patient row as the server sends it: id and name, with phone, age and gender added
// unless the value passed is undefined.
inline QJsonObject patientJson(qint64 id,
                               const QString &name,
                               const QJsonValue &phone = {},
                               const QJsonValue &age = {},
                               const QJsonValue &gender = {})
{
    QJsonObject o{{u"id"_s, id}, {u"name"_s, name}};
    if (!phone.isUndefined())
        o.insert(u"phone"_s, phone);
    if (!age.isUndefined())
        o.insert(u"age"_s, age);
    if (!gender.isUndefined())
        o.insert(u"gender"_s, gender);
    return o;
}

// Wraps rows under "data", the shape of a list reply.
inline QJsonObject page(const QJsonArray &rows)
{
    return QJsonObject{{u"data"_s, rows}};
}

inline void setUpAppearance()
{
    TestUi::setUp();
}

struct PatientsHarness
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    HarnessBase base;
    // The fake connectivity source is given a pointer to this flag, so a test flips it to switch
    // the client between online and offline.
    bool online = true;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;
    DataRefresh refresh;
    FakePatientsSession session;
    Messenger messenger;
    AppLifecycle lifecycle;
    // Declared after messenger and lifecycle, whose addresses it takes, so both exist when it is
    // built.
    EngineContext context{&messenger, &lifecycle};
    // Filled by recordUrlLaunches with each link sent over the URL launcher channel.
    QStringList launched;
    Lookup lookup;
    // Owns the page; screen is its child and goes with it.
    std::unique_ptr<QWidget> window;
    PatientsScreen *screen = nullptr;

    PatientsHarness()
    {
        setUpAppearance();
        // The server listens before its base URL is read and stored for the client below.
        server.listen();
        base.base = server.baseUrl();
        auto source = std::make_unique<FakeConnectivity>();
        source->onlineFlag = &online;
        offline = new OfflineController(std::move(source), u"localhost"_s);
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(dir.path()), offline);
        api->loadBaseUrl(base);
        api->setToken(u"token"_s);
        api->setClinicId(3);
        // Each data change the client reports bumps the refresh version, which the page sees
        // through the versionChanged signal published below.
        api->setOnDataChanged([this] { refresh.bump(); });
        lookup.publish<HttpClient>(api.get());
        lookup.publish<SessionView>(&session, &SessionView::changed);
        lookup.publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
        recordUrlLaunches(messenger, launched);
        // Made current only after everything it relies on is set up; cleared again in the
        // destructor.
        EngineContext::setCurrent(&context);
    }

    ~PatientsHarness()
    {
        // The window goes first, so the screen is destroyed while the engine context is still
        // current.
        window.reset();
        EngineContext::setCurrent(nullptr);
    }

    // Opens the page (its first load starts at once) and waits for that load.
    bool open(int width = 1200, bool wait = true)
    {
        window = std::make_unique<QWidget>();
        // As the program sets its language, so the pictures show what the program draws.
        QLocale::setDefault(QLocale(session.arabic ? QLocale::Arabic : QLocale::English));
        QGuiApplication::setLayoutDirection(session.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        window->setLayoutDirection(session.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // Installed before the screen is created under the window, so the client, session and
        // refresh are already there when the screen starts its first load.
        lookup.installOn(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(width, 820);
        screen = new PatientsScreen(window.get());
        layout->addWidget(screen);
        window->show();
        // With wait false this returns true at once, letting a test look at the page while its
        // first load is still running.
        return !wait || waitForLoad();
    }

    bool waitForLoad(int count = 1)
    {
        QSignalSpy spy(screen, &PatientsScreen::loadFinished);
        // The spy exists only from this call on, so its count starts at 0: the first test holds
        // only when count is 0 or less, and otherwise it waits up to five seconds for one more
        // loadFinished.
        return spy.count() >= count || spy.wait(5000);
    }

    QList<QWidget *> cards() const { return screen->findChildren<QWidget *>(u"patientCard"_s); }

    // Query pairs of the most recent request the server received.
    QList<std::pair<QString, QString>> lastQuery() const { return server.lastRequest().query; }
};
