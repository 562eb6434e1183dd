#pragma once

// The appointments page or the appointment form in a window of its own, the way the program
// hosts them: the server client talks to a loopback server (with a read cache in a temporary
// folder), the session is a fake the test drives, and a router with stand-in pages records where
// the pages lead.

#include "core/utils/wire_format.h"
#include "features/appointments/appointment_form_screen.h"
#include "features/appointments/appointments_screen.h"
#include "page_host.h"
#include "page_probes.h"

#include "router/router.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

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

// A page the router shows in place of a real one, remembering what it was built with.
inline QWidget *standIn(const QString &name, const RouteState &state, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(name);
    page->setProperty("location", state.location);
    page->setProperty("extra", state.extra);
    return page;
}

struct AppointmentsHarness : PageHost<FakeAppointmentsSession>
{
    std::unique_ptr<Router> router;
    AppointmentsScreen *screen = nullptr;
    AppointmentFormScreen *form = nullptr;

    AppointmentsHarness()
    {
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

    // Opens the page (its first load starts at once) and waits for that load.
    bool open(int width = 1200)
    {
        screen = showInWindow(new AppointmentsScreen(newWindow(width, 860)));
        return waitForLoad();
    }

    bool openForm(AppointmentFormArgs args, int width = 1200)
    {
        form = showInWindow(new AppointmentFormScreen(std::move(args), newWindow(width, 860)));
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

    // The month grid on show: beside the list, or the list's first row on a narrow window.
    QWidget *shownGrid() const
    {
        QCoreApplication::processEvents();
        for (QWidget *grid : screen->findChildren<QWidget *>(u"monthGrid"_s)) {
            if (grid->isVisible())
                return grid;
        }
        return nullptr;
    }

    // The filter dialog, opened from the toolbar's button.
    QPointer<ModalDialog> openFilterDialog()
    {
        screen->findChild<QAbstractButton *>(u"filterButton"_s)->click();
        return waitForModal(window.get(), u"appointmentFilterDialog"_s);
    }

    void serve(const QJsonArray &rows)
    {
        server.on("GET",
                  u"/appointments"_s,
                  ScriptedReply::json(200, QJsonObject{{u"data"_s, rows}}));
    }
};
