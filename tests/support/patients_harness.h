#pragma once

// The patients page in a window of its own, the way the program hosts it: the server client
// talks to a loopback server (with a read cache in a temporary folder and a connectivity source
// the test switches), the session is a fake the test drives, and the URL launcher channel records
// the links handed to it.

#include "fake_url_launcher.h"
#include "features/patients/patients_screen.h"
#include "page_host.h"
#include "page_probes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>

using namespace Qt::StringLiterals;

using FakePatientsSession = FakeSessionView;

inline LookupItem treatmentType(qint64 id, const QString &ar, const QString &en)
{
    LookupItem item;
    item.id = id;
    item.nameAr = ar;
    item.nameEn = en;
    return item;
}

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

inline QJsonObject page(const QJsonArray &rows)
{
    return QJsonObject{{u"data"_s, rows}};
}

struct PatientsHarness : PageHost<FakePatientsSession>
{
    RecordingEngineContext engine{/*withLifecycle=*/true};
    QStringList &launched = engine.launched;
    PatientsScreen *screen = nullptr;

    ~PatientsHarness() { window.reset(); }

    // Opens the page (its first load starts at once) and waits for that load.
    bool open(int width = 1200, bool wait = true)
    {
        // As the program sets its language, so the pictures show what the program draws.
        TestUi::setLanguage(session.arabic);
        screen = showInWindow(new PatientsScreen(newWindow(width, 820)));
        return !wait || waitForLoad();
    }

    bool waitForLoad(int count = 1)
    {
        QSignalSpy spy(screen, &PatientsScreen::loadFinished);
        return spy.count() >= count || spy.wait(5000);
    }

    // The list the server answers from now on.
    void serve(const QJsonArray &rows)
    {
        server.on("GET", u"/patients"_s, ScriptedReply::json(200, page(rows)));
    }

    // The filter dialog, opened from the toolbar's button.
    QPointer<ModalDialog> openFilterDialog()
    {
        screen->findChild<QAbstractButton *>(u"filterButton"_s)->click();
        return waitForModal(window.get(), u"patientFilterDialog"_s);
    }

    QList<QWidget *> cards() const { return screen->findChildren<QWidget *>(u"patientCard"_s); }

    QList<std::pair<QString, QString>> lastQuery() const { return server.lastRequest().query; }
};
