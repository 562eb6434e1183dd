#pragma once

// The patient file and the patient form in a window of their own with a router, the way the
// program hosts them: the server client talks to a loopback server, the session is a fake the
// test drives, and the pages they lead to (the list, the appointment form) are stand-ins that
// record how they were reached.

#include "core/models/appointment.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/modal_layer.h"
#include "features/patients/contacts_picker.h"
#include "features/patients/patient_file_screen.h"
#include "features/patients/patient_form_screen.h"
#include "features/shell/app_shell.h"
#include "patients_harness.h"

#include "router/router.h"

#include <QDeadlineTimer>
#include <QTest>

// The contacts picker of a platform that has one; `failure` makes it throw instead.
class FakeContactsPicker final : public ContactsPicker
{
public:
    std::optional<PickedContact> contact;
    bool failure = false;
    int calls = 0;

    QCoro::Task<std::optional<PickedContact>> pickContact() override
    {
        ++calls;
        if (failure)
            throw ContactsPickerError("the picker failed");
        co_return contact;
    }
};

inline QJsonObject appointmentJson(qint64 id,
                                   const QString &date,
                                   const QString &time,
                                   const QJsonValue &typeId = {},
                                   const QString &status = QStringLiteral("scheduled"))
{
    QJsonObject o{{u"id"_s, id}, {u"date"_s, date}, {u"time"_s, time}, {u"status"_s, status}};
    if (!typeId.isUndefined())
        o.insert(u"treatment_type_id"_s, typeId);
    return o;
}

struct PatientPagesHarness : PageHost<>
{
    FakeContactsPicker contacts;
    Router *router = nullptr;
    // What the stand-in pages were built with: "/appointments/new?patient=5", and for the edit
    // form the id of the Appointment handed over.
    QStringList standInsBuilt;
    std::optional<qint64> handedOverAppointment;

    // The session also tells the navigation shell who is signed in, for pictures of the pages in
    // their frame.
    PatientPagesHarness()
    {
        session.userName = u"Rana Haddad"_s;
        session.clinicName = u"North Clinic"_s;
        session.appVersion = u"1.0.0"_s;
        lookup.publish<ContactsPicker>(&contacts);
    }

    ~PatientPagesHarness()
    {
        window.reset();
        // Replies still on their way (a reload after a save, a tab's own load) are let in, so
        // the requests that wait for them finish before the client goes.
        QTest::qWait(150);
    }

    QWidget *standIn(const QString &name, const RouteState &state, QWidget *parent)
    {
        standInsBuilt.append(state.location);
        if (state.extra.metaType() == QMetaType::fromType<Appointment>())
            handedOverAppointment = state.extra.value<Appointment>().id;
        auto *page = new QWidget(parent);
        page->setObjectName(name);
        return page;
    }

    // Shows the window with the router on `history`: the first location is gone to, the rest
    // are pushed on top, as the program's navigation would stack them.
    // With `inShell` the pages are framed by the navigation shell, as in the program.
    void open(const QStringList &history, int width = 1200, bool inShell = false)
    {
        const QStringList id = {u"id"_s};
        RouterConfig config;
        config.initialLocation = history.first();
        const auto stand = [this](const QString &name) {
            return [this, name](const RouteState &state, QWidget *parent) {
                return standIn(name, state, parent);
            };
        };
        config.routes.push_back(RouteNode::page(u"/patients"_s, stand(u"PatientsList"_s)));
        config.routes.push_back(
            RouteNode::page(u"/patients/new"_s, [](const RouteState &, QWidget *p) {
                return new PatientFormScreen(std::nullopt, p);
            }));
        config.routes.push_back(patientFileRoute());
        config.routes.push_back(RouteNode::page(
            u"/patients/:id/edit"_s,
            [](const RouteState &s, QWidget *p) {
                return new PatientFormScreen(s.intParameter(u"id"_s), p);
            },
            id));
        config.routes.push_back(
            RouteNode::page(u"/appointments/new"_s, stand(u"AppointmentForm"_s)));
        config.routes.push_back(
            RouteNode::page(u"/appointments/:id/edit"_s, stand(u"AppointmentForm"_s), id));
        if (inShell) {
            std::vector<RouteNode> framed = std::move(config.routes);
            config.routes.clear();
            config.routes.push_back(
                RouteNode::shell([](QWidget *navigator, QWidget *parent)
                                     -> QWidget * { return new AppShell(navigator, parent); },
                                 std::move(framed)));
        }
        showRouter(std::move(config), history, width, 820);
    }

    // "/patients/:id", the patient file.
    static RouteNode patientFileRoute()
    {
        return RouteNode::page(u"/patients/:id"_s,
                               [](const RouteState &s, QWidget *p) {
                                   return new PatientFileScreen(s.intParameter(u"id"_s).value_or(0),
                                                                p);
                               },
                               {u"id"_s});
    }

    // Shows the window with the router of `config`, then pushes the rest of `history` on top.
    void showRouter(RouterConfig config, const QStringList &history, int width, int height)
    {
        router = showInWindow(new Router(std::move(config), newWindow(width, height)));
        for (qsizetype i = 1; i < history.size(); ++i)
            router->push(history.at(i));
    }

    // Shows the window with one widget in it, made by `make` with its parent.
    QWidget *host(const std::function<QWidget *(QWidget *)> &make,
                  int width = 1200,
                  int height = 900)
    {
        return showInWindow(make(newWindow(width, height)));
    }

    template<class T>
    T *page() const
    {
        for (T *found : router->findChildren<T *>()) {
            if (found->isVisible())
                return found;
        }
        return nullptr;
    }

    // Opens the patient file of `id` and waits for its first load.
    PatientFileScreen *openFile(qint64 id, int width = 1200, bool inShell = false)
    {
        open({u"/patients"_s, u"/patients/"_s + QString::number(id)}, width, inShell);
        return loadedFile();
    }

    // The patient file on show, once its load is over.
    PatientFileScreen *loadedFile() const
    {
        PatientFileScreen *file = page<PatientFileScreen>();
        if (file && file->isLoading()) {
            QSignalSpy loaded(file, &PatientFileScreen::loadFinished);
            loaded.wait(5000);
        }
        return file;
    }

    QString flashMessage() const
    {
        const AppFlash *flash = AppFlash::current(window.get());
        return flash ? flash->message() : QString();
    }
};
