/*
 * Extends the patient pages' harness. It publishes a picker whose results the test sets
 * beforehand, seeds the session with three treatment types, and adds helpers that script a patient
 * record, route a window to the file and the form, and list the requests sent. Builders produce
 * the server's JSON shapes for types, treatments and teeth, and pngBytes produces real image bytes
 * for image replies. Tests script replies first, open the tab or form next, then read sentSince
 * from a request count they noted earlier.
 */
#pragma once

// The treatments tab and the treatment form in a window with a router, against the loopback
// server: the patient pages' harness with the treatment routes and a fake image picker.

#include "patient_pages_harness.h"

#include "features/treatments/image_files_picker.h"
#include "features/treatments/treatment_form_screen.h"
#include "features/treatments/treatments_tab.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

// The image picker of the test: hands over `next` and counts the calls.
class FakeImagePicker final : public ImageFilesPicker
{
public:
    // Every call returns this list as it stands, so the test sets it before triggering a pick.
    QStringList next;
    int calls = 0;

    // Completes at once without showing a dialog; the argument is ignored.
    QCoro::Task<QStringList> pickImages(S) override
    {
        ++calls;
        co_return next;
    }
};

// Both name fields get the same text, so the type reads the same in either language.
inline QJsonObject typeJson(qint64 id, const QString &en, const QString &audience = u"adult"_s)
{
    return QJsonObject{{u"id"_s, id},
                       {u"name_ar"_s, en},
                       {u"name_en"_s, en},
                       {u"audience"_s, audience}};
}

// The status defaults to in_progress and images to an empty array, so a short call still gives a
// full record.
inline QJsonObject treatmentJson(qint64 id,
                                 const QString &date,
                                 const QJsonObject &type,
                                 const QJsonArray &teeth,
                                 const QJsonArray &images = {},
                                 const QString &status = u"in_progress"_s)
{
    return QJsonObject{{u"id"_s, id},
                       {u"date"_s, date},
                       {u"status"_s, status},
                       {u"type"_s, type},
                       {u"teeth"_s, teeth},
                       {u"images"_s, images}};
}

// The canal length is null unless one is given.
inline QJsonObject toothJson(const QString &number, const QJsonValue &canal = QJsonValue::Null)
{
    return QJsonObject{{u"tooth_number"_s, number}, {u"canal_length"_s, canal}};
}

// Encodes a 32 × 24 image of one colour as PNG, so image replies carry bytes that decode.
inline QByteArray pngBytes(const QColor &color)
{
    QImage image(32, 24, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct TreatmentPagesHarness : PatientPagesHarness
{
    FakeImagePicker picker;

    TreatmentPagesHarness()
    {
        // The picker is published before any screen is built, so screens that fetch an
        // ImageFilesPicker from the lookup get this one.
        lookup.publish<ImageFilesPicker>(&picker);
        session.arabic = false;
        // Type 3 has the child audience; the other two take the adult default.
        session.types = {LookupItem::fromJson(typeJson(1, u"Filling"_s)),
                         LookupItem::fromJson(typeJson(2, u"Crown"_s)),
                         LookupItem::fromJson(typeJson(3, u"Sealant"_s, u"child"_s))};
    }

    // Serves patient 5 with the given treatments and an empty appointments list; the age, 34 by
    // default, goes into the patient record.
    void serveRecord(const QJsonArray &treatments, const QJsonValue &age = 34)
    {
        QJsonObject record = patientJson(5, u"Rana Haddad"_s, {}, age);
        record.insert(u"treatments"_s, treatments);
        record.insert(u"appointments"_s, QJsonArray());
        server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record));
    }

    // The window with the router on `history` (the file, then the form on top, as the tab
    // pushes it); with `inShell` framed by the navigation shell, as in the program.
    void openRoutes(const QStringList &history,
                    int width = 1200,
                    int height = 900,
                    bool inShell = false)
    {
        const QStringList id = {u"id"_s};
        RouterConfig config;
        config.initialLocation = history.first();
        config.routes.push_back(patientFileRoute());
        config.routes.push_back(RouteNode::page(
            u"/patients/:id/treatments/new"_s,
            [](const RouteState &s, QWidget *p) {
                // A missing id becomes 0; the new route passes no treatment id, while the edit
                // route below passes tid.
                return new TreatmentFormScreen(s.intParameter(u"id"_s).value_or(0), std::nullopt, p);
            },
            id));
        config.routes.push_back(
            RouteNode::page(u"/patients/:id/treatments/:tid/edit"_s,
                            [](const RouteState &s, QWidget *p) {
                                return new TreatmentFormScreen(s.intParameter(u"id"_s).value_or(0),
                                                               s.intParameter(u"tid"_s),
                                                               p);
                            },
                            {u"id"_s, u"tid"_s}));
        if (inShell) {
            // The routes are moved out and put back as the children of a single shell node, so the
            // file and both form routes are framed by AppShell.
            std::vector<RouteNode> framed = std::move(config.routes);
            config.routes.clear();
            config.routes.push_back(
                RouteNode::shell([](QWidget *navigator, QWidget *parent)
                                     -> QWidget * { return new AppShell(navigator, parent); },
                                 std::move(framed)));
        }
        showRouter(std::move(config), history, width, height);
    }

    TreatmentsTab *openTab(int width = 1200, int height = 900, bool inShell = false)
    {
        openRoutes({u"/patients/5"_s}, width, height, inShell);
        PatientFileScreen *file = loadedFile();
        // Null when the file never loads; otherwise the tab found inside the loaded file.
        return file ? file->findChild<TreatmentsTab *>() : nullptr;
    }

    // The form over the file, after its own load.
    TreatmentFormScreen *openForm(const QString &location)
    {
        openRoutes({u"/patients/5"_s, location});
        // Polls every 20 ms for up to 5 seconds; a null result means the form page never appeared.
        QDeadlineTimer deadline(5000);
        TreatmentFormScreen *form = page<TreatmentFormScreen>();
        while (!form && !deadline.hasExpired()) {
            QTest::qWait(20);
            form = page<TreatmentFormScreen>();
        }
        return form;
    }

    // Lists each request from index from onward as "METHOD path"; pass a requestCount() taken
    // before an action to see only what that action sent.
    QStringList sentSince(qsizetype from) const
    {
        QStringList sent;
        for (qsizetype i = from; i < server.requestCount(); ++i)
            sent.append(QString::fromLatin1(server.requests().at(i).method) + u' '
                        + server.requests().at(i).path);
        return sent;
    }
};
