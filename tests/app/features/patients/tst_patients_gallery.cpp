// Renders the patients page in its states, both languages, both themes, wide and narrow, to
// build/<dir>/screenshots/patients for a look by eye. It checks only that each picture was made.

#include "patients_harness.h"

#include "core/widgets/modal_layer.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// Six rows that vary each field a card shows: Latin and Arabic names, phones in several formats, a
// null phone, an empty phone, and a row with undefined age and gender. This lets every card shape
// be seen in the screenshots.
QJsonArray demoRows()
{
    return {
        patientJson(1, u"Rana Haddad"_s, u"+963944123456"_s, 34, u"female"_s),
        patientJson(2, u"سامر الخطيب"_s, u"+963 955 222 111"_s, 52, u"male"_s),
        patientJson(3, u"Lina Aboud"_s, QJsonValue::Null, 9, u"female"_s),
        patientJson(4, u"أحمد نور الدين"_s, u"0933-444-555"_s, QJsonValue(), QJsonValue()),
        patientJson(5, u"Youssef Karam"_s, u"+961 3 123 456"_s, 67, u"male"_s),
        patientJson(6, u"هبة"_s, u""_s, 28, u"female"_s),
    };
}

} // namespace

// Runs render once per row from render_data; each run builds its own harness, so nothing carries
// over between rows except the theme, which render resets at its end.
class TestPatientsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestPatientsGallery::render_data()
{
    // Each state becomes rows that also carry the arabic, dark and width columns fetched at the
    // top of render.
    TestUi::addGalleryRows(
        {u"data"_s, u"filters"_s, u"dialog"_s, u"empty"_s, u"failed"_s, u"offline"_s, u"delete"_s});
}

void TestPatientsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    PatientsHarness h;
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // Two treatment types, so the filter dialog in the filters and dialog states has entries in
    // its treatment dropdown.
    h.session.types = {treatmentType(7, u"تقويم"_s, u"Orthodontics"_s),
                       treatmentType(8, u"حشوة"_s, u"Filling"_s)};
    // Only the list request differs by state: "empty" gets no rows, "failed" gets a 500 so the
    // error panel shows, and every other state gets the six demo rows.
    if (state == u"empty")
        h.serve({});
    else if (state == u"failed")
        h.server.on("GET",
                    u"/patients"_s,
                    ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    else
        h.serve(demoRows());
    // Patient 1's unpaid summary, with totals in two currencies, gives the delete dialog an unpaid
    // note to show.
    h.server.on("GET",
                u"/patients/1/unpaid-summary"_s,
                ScriptedReply::json(200,
                                    QJsonObject{{u"has_unpaid"_s, true},
                                                {u"totals"_s,
                                                 QJsonArray{QJsonObject{{u"currency"_s, u"USD"_s},
                                                                        {u"remaining"_s, 1500}},
                                                            QJsonObject{{u"currency"_s, u"SYP"_s},
                                                                        {u"remaining"_s,
                                                                         2500.5}}}}}));
    // Opens the window at the row's width, which gives the wide and narrow shots.
    QVERIFY(h.open(width));

    auto *filterButton = h.screen->findChild<QAbstractButton *>(u"filterButton"_s);
    // Both states pick Female and ascending in the dialog. Only "filters" applies them and waits
    // for the reload, to shoot the chips. "dialog" is shot with the dialog still open.
    if (state == u"filters" || state == u"dialog") {
        filterButton->click();
        QVERIFY(waitForOpenDialog(h.window.get()));
        ModalDialog *dialog = ModalDialog::topmost(h.window.get());
        dialog->findChild<QAbstractButton *>(u"genderChip_female"_s)->click();
        dialog->findChild<QAbstractButton *>(u"orderAsc"_s)->click();
        if (state == u"filters") {
            QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
            dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
            QVERIFY(loaded.wait(5000));
        }
    } else if (state == u"offline") {
        // With the script cleared and the session offline, the refresh can only be served from the
        // cache.
        h.server.clearScript();
        h.online = false;
        h.offline->markOffline();
        QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
        h.screen->findChild<QAbstractButton *>(u"refreshButton"_s)->click();
        QTRY_COMPARE(loaded.count(), 1);
        // The offline refusal of a deletion, as the user meets it.
        auto *card = h.screen->findChildren<QWidget *>(u"patientCard"_s).first();
        auto *more = card->findChild<QToolButton *>(u"patientMenuButton"_s);
        more->click();
        more->findChild<QMenu *>(u"patientMenu"_s)
            ->findChild<QAction *>(u"deletePatientAction"_s)
            ->trigger();
        QVERIFY(waitForOpenDialog(h.window.get()));
        ModalDialog::topmost(h.window.get())
            ->findChild<QAbstractButton *>(u"deletePatientConfirm"_s)
            ->click();
        // Gives the offline refusal's flash time to appear before the final wait.
        QTest::qWait(300);
    } else if (state == u"delete") {
        auto *card = h.screen->findChildren<QWidget *>(u"patientCard"_s).first();
        auto *more = card->findChild<QToolButton *>(u"patientMenuButton"_s);
        more->click();
        more->findChild<QMenu *>(u"patientMenu"_s)
            ->findChild<QAction *>(u"deletePatientAction"_s)
            ->trigger();
        QVERIFY(waitForOpenDialog(h.window.get()));
    }
    QTest::qWait(450); // let the dialog and flash animations settle
    // Only this result is checked: the picture for this row was saved.
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"patients"_s));
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestPatientsGallery)
#include "tst_patients_gallery.moc"
