#pragma once

// The appointments page or the appointment form in a window of its own, the way the program
// hosts them: the server client talks to a loopback server (with a read cache in a temporary
// folder), the session is a fake the test drives, and a router with stand-in pages records where
// the pages lead.

#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/state/data_refresh.h"
#include "core/theme/app_theme.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/session_view.h"
#include "fake_session_view.h"
#include "features/appointments/appointment_form_screen.h"
#include "features/appointments/appointments_screen.h"
#include "loopback_http_server.h"
#include "net_test_helpers.h"
#include "test_ui.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

using FakeAppointmentsSession = FakeSessionView;

inline QJsonObject appointmentJson(qint64 id,
                                   QDate day,
                                   const QString &time,
                                   const QString &patient,
                                   const QString &status = u"scheduled"_s,
                                   const QJsonValue &type = {})
{
    QJsonObject o{{u"id"_s, id},
                  {u"date"_s, WireFormat::date(day)},
                  {u"time"_s, QString(time + u":00"_s)},
                  {u"status"_s, status},
                  {u"patient_id"_s, 100 + id},
                  {u"patient"_s,
                   QJsonObject{{u"id"_s, 100 + id}, {u"name"_s, QJsonValue(patient)}}}};
    if (type.isObject()) {
        o.insert(u"treatment_type"_s, type);
        o.insert(u"treatment_type_id"_s, type.toObject().value(u"id"_s));
    }
    return o;
}

inline QJsonObject typeJson(qint64 id, const QString &ar, const QString &en, const QString &audience)
{
    return {{u"id"_s, id}, {u"name_ar"_s, ar}, {u"name_en"_s, en}, {u"audience"_s, audience}};
}

inline void setUpAppearance()
{
    TestUi::setUp();
}

// A page the router shows in place of a real one, remembering what it was built with.
inline QWidget *standIn(const QString &name, const RouteState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    page->setProperty("location", state.location);
    page->setProperty("extra", state.extra);
    return page;
}

struct AppointmentsHarness
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    MemoryApiBaseStore base;
    FakeConnectivity *connectivity = nullptr;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;
    DataRefresh refresh;
    FakeAppointmentsSession session;
    Lookup lookup;
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
    AppointmentsScreen *screen = nullptr;
    AppointmentFormScreen *form = nullptr;

    AppointmentsHarness()
    {
        setUpAppearance();
        server.listen();
        base.stored = server.baseUrl();
        auto source = std::make_unique<FakeConnectivity>();
        connectivity = source.get();
        offline = new OfflineController(std::move(source), u"localhost"_s);
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(dir.path()), offline);
        api->loadBaseUrl(base);
        api->setToken(u"token"_s);
        api->setClinicId(3);
        api->setOnDataChanged([this] { refresh.bump(); });
        lookup.publish<HttpClient>(api.get());
        lookup.publish<SessionView>(&session, &SessionView::changed);
        lookup.publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
        RouterConfig config;
        config.initialLocation = u"/appointments"_s;
        for (const QString &path : {u"/appointments"_s, u"/appointments/new"_s})
            config.routes.push_back(RouteNode::page(path, [path](const RouteState &s, QWidget *p) {
                return standIn(u"standIn"_s, s, p);
            }));
        config.routes.push_back(RouteNode::page(u"/appointments/:id/edit"_s,
                                                [](const RouteState &s, QWidget *p) {
                                                    return standIn(u"standIn"_s, s, p);
                                                },
                                                {u"id"_s}));
        router = std::make_unique<Router>(std::move(config));
    }

    ~AppointmentsHarness()
    {
        window.reset();
        router.reset();
    }

    QWidget *newWindow(int width)
    {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(session.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        lookup.installOn(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(width, 860);
        return window.get();
    }

    // Opens the page (its first load starts at once) and waits for that load.
    bool open(int width = 1200)
    {
        screen = new AppointmentsScreen(newWindow(width));
        window->layout()->addWidget(screen);
        window->show();
        return waitForLoad();
    }

    bool openForm(AppointmentFormArgs args, int width = 1200)
    {
        form = new AppointmentFormScreen(std::move(args), newWindow(width));
        window->layout()->addWidget(form);
        window->show();
        QSignalSpy spy(form, &AppointmentFormScreen::patientsLoaded);
        return spy.wait(5000);
    }

    bool waitForLoad()
    {
        QSignalSpy spy(screen, &AppointmentsScreen::loadFinished);
        return spy.wait(5000);
    }

    QList<QWidget *> cards() const
    {
        QList<QWidget *> shown;
        for (QWidget *card : screen->findChildren<QWidget *>(u"appointmentCard"_s)) {
            if (!card->isHidden() && card->parentWidget() && !card->parentWidget()->isHidden())
                shown.append(card);
        }
        return shown;
    }

    void serve(const QJsonArray &rows)
    {
        server.on("GET",
                  u"/appointments"_s,
                  ScriptedReply::json(200, QJsonObject{{u"data"_s, rows}}));
    }
};
