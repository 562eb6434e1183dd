// Renders the treatments tab (no treatments, several with one selected and its images), the
// treatment form (adding with teeth and canals, editing, uploading) and the image viewer in both
// languages and both themes to build/<dir>/screenshots/treatment-pages for a look by eye. It
// checks only that each picture was made.

#include "treatment_pages_harness.h"

#include <QAbstractButton>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Three root canals as one JSON array string, with lengths held as strings (one of them
// fractional). The same text feeds tooth 26 of treatment 11 in demoTreatments() and setCanal() on
// tooth 26 in the add and upload states, so the record and the form show the same canals.
const QString canal
    = uR"([{"code":"MB","name":"Mesiobuccal","length":"21"},{"code":"DB","name":"Distobuccal","length":"20.5"},{"code":"P","name":"Palatal","length":"22"}])"_s;

// Builds the three treatments the tab lists (ids 11, 12 and 13). Their type ids 1, 2 and 4 are the
// ids of the lookup types that render() puts in the session, so every type name resolves.
// Treatment 11 is the one selected in "tab-selected" and opened by the edit route.
QJsonArray demoTreatments()
{
    // Two image urls have scripted replies in render(). The third image has an empty url, so one
    // tile has no address the server answers for.
    const QJsonArray images{QJsonObject{{u"id"_s, 31}, {u"url"_s, u"/storage/a.png"_s}},
                            QJsonObject{{u"id"_s, 32}, {u"url"_s, u"/storage/b.png"_s}},
                            QJsonObject{{u"id"_s, 33}, {u"url"_s, QString()}}};
    // Only this treatment passes images and a status. The other two pass just id, date, type and
    // teeth.
    QJsonObject rootCanal = treatmentJson(11,
                                          u"2026-03-02"_s,
                                          QJsonObject{{u"id"_s, 1},
                                                      {u"name_ar"_s, u"معالجة عصب"_s},
                                                      {u"name_en"_s, u"Root canal"_s}},
                                          {toothJson(u"26"_s, canal), toothJson(u"27"_s)},
                                          images,
                                          u"completed"_s);
    // Only the first treatment has notes, so the selected view has a notes block to lay out.
    rootCanal.insert(u"notes"_s, u"Temporary filling; crown next visit."_s);
    return {rootCanal,
            treatmentJson(12,
                          u"2026-02-10"_s,
                          QJsonObject{{u"id"_s, 2},
                                      {u"name_ar"_s, u"حشوة"_s},
                                      {u"name_en"_s, u"Filling"_s}},
                          {toothJson(u"16"_s), toothJson(u"15"_s), toothJson(u"36"_s)}),
            treatmentJson(13,
                          u"2026-01-20"_s,
                          QJsonObject{{u"id"_s, 4},
                                      {u"name_ar"_s, u"خلع"_s},
                                      {u"name_en"_s, u"Extraction"_s}},
                          {toothJson(u"48"_s)})};
}

} // namespace

// One data-driven test: render_data() adds one row per page state, and render() draws that state
// and saves one picture for the row.
class TestTreatmentsGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

void TestTreatmentsGallery::render_data()
{
    // addGalleryRows creates rows with the state, arabic and dark columns that render() fetches,
    // one set for each name listed here.
    TestUi::addGalleryRows({u"tab-empty"_s,
                            u"tab-selected"_s,
                            u"tab-shell-1440x900"_s,
                            u"tab-shell-900x700"_s,
                            u"form-add"_s,
                            u"form-edit"_s,
                            u"form-uploading"_s,
                            u"viewer"_s},
                           {});
}

void TestTreatmentsGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    TreatmentPagesHarness h;
    // The theme is applied app-wide, not to this harness alone, which is why the row ends by
    // setting it back to Light.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // The same three types the demo treatments refer to. The form states later pick id 1 from this
    // list.
    h.session.types = {LookupItem::fromJson(QJsonObject{{u"id"_s, 1},
                                                        {u"name_ar"_s, u"معالجة عصب"_s},
                                                        {u"name_en"_s, u"Root canal"_s}}),
                       LookupItem::fromJson(QJsonObject{{u"id"_s, 2},
                                                        {u"name_ar"_s, u"حشوة"_s},
                                                        {u"name_en"_s, u"Filling"_s}}),
                       LookupItem::fromJson(QJsonObject{{u"id"_s, 4},
                                                        {u"name_ar"_s, u"خلع"_s},
                                                        {u"name_en"_s, u"Extraction"_s}})};
    // Each stored image gets PNG bytes in its own colour, so the two tiles can be told apart in
    // the picture.
    h.server.on("GET",
                u"(outside /api)/storage/a.png"_s,
                ScriptedReply::raw(200, pngBytes(QColor(0x6B, 0x8E, 0xA8)), "image/png"));
    h.server.on("GET",
                u"(outside /api)/storage/b.png"_s,
                ScriptedReply::raw(200, pngBytes(QColor(0xC9, 0xA2, 0x7E)), "image/png"));
    // Patient 5 gets an empty medical record, so that request is answered with no data.
    h.server.on("GET", u"/patients/5/medical-record"_s, ScriptedReply::json(200, QJsonObject{}));
    // Only "tab-empty" gets no treatments. Every other state, the form states included, gets the
    // demo list, so the edit route can load treatment 11.
    h.serveRecord(state == u"tab-empty" ? QJsonArray() : demoTreatments());
    // A real PNG on disk for addImages(). The inner scope closes the QFile, so the bytes are
    // written before the form reads the path.
    QTemporaryDir files;
    const QString local = files.filePath(u"new.png"_s);
    {
        QFile file(local);
        file.open(QIODevice::WriteOnly);
        file.write(pngBytes(QColor(0x4F, 0x9D, 0x69)));
    }
    if (state.startsWith(u"tab-shell")) {
        // The window sizes the chart has to fit, in the program's frame.
        const bool large = state.endsWith(u"1440x900");
        // 1440x900 and 900x700 are the two window sizes in the shell rows.
        QVERIFY(h.openTab(large ? 1440 : 900, large ? 900 : 700, true));
    } else if (state.startsWith(u"tab")) {
        TreatmentsTab *tab = h.openTab();
        QVERIFY(tab);
        if (state == u"tab-selected")
            tab->setSelectedId(11);
        // Tall enough that the whole tab, selection and images included, lands in one picture.
        h.window->resize(1200, 1700);
    } else {
        // The add and uploading states open the new-treatment route. The edit and viewer states
        // open treatment 11 for editing.
        TreatmentFormScreen *form = h.openForm(state == u"form-add" || state == u"form-uploading"
                                                   ? u"/patients/5/treatments/new"_s
                                                   : u"/patients/5/treatments/11/edit"_s);
        QVERIFY(form);
        // Polls until the form reports it is ready, so the fields below are set on a loaded form.
        QTRY_VERIFY(form->isReady());
        // Every state but "form-edit" fills type 1, three teeth and the canals of tooth 26. That
        // includes "viewer", which is on the edit route.
        if (state != u"form-edit") {
            form->setTypeId(1);
            form->setTeeth({u"26"_s, u"16"_s, u"27"_s});
            form->setCanal(u"26"_s, canal);
        }
        form->addImages({local});
        if (state == u"form-uploading") {
            // Creating the treatment answers with id 50, and the image upload for 50 gets no
            // reply. The wait below ends once that POST has been sent, so the shot catches the
            // form mid-upload.
            h.server.on("POST",
                        u"/patients/5/treatments"_s,
                        ScriptedReply::json(201, QJsonObject{{u"id"_s, 50}}));
            h.server.on("POST", u"/treatments/50/images"_s, ScriptedReply::silence());
            form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
            QTRY_VERIFY(h.sentSince(0).contains(u"POST /treatments/50/images"_s));
        }
        if (state == u"viewer") {
            // Lets the tiles appear before the first tile is clicked to open the viewer.
            QTest::qWait(300);
            form->findChildren<QAbstractButton *>(u"treatmentImageTile"_s).at(0)->click();
        }
    }
    QTest::qWait(500); // pictures arrive, animations settle
    // Saves the row's picture under the treatment-pages folder and fails the row if nothing was
    // written.
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"treatment-pages"_s));
    // Later rows, and later tests in the same process, start from the light theme.
    AppTheme::apply(ThemeMode::Light);
}

QTEST_MAIN(TestTreatmentsGallery)
#include "tst_treatments_gallery.moc"
