// The treatment form and the treatments tab against the loopback server: a save that fails
// half-way and its retry, a save or an upload that goes on when its page is left, a reply
// without an id, Esc on the type list, the title, the edit form waiting for its record, stored
// images deleted, the tab's selection and uploads, images fetched only from web addresses and
// without the session's headers, and the viewer's pages.

#include "treatment_pages_harness.h"

#include "core/widgets/load_status.h"
#include "core/widgets/media_picture.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/soft_card.h"
#include "features/treatments/tooth_chart.h"
#include "features/treatments/tooth_glyph.h"
#include "features/treatments/treatment_images_row.h"
#include "features/treatments/treatment_upload.h"

#include "menu_checks.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Writes `count` small grey PNG files into `dir` and returns their paths in index order, so
// `files.at(1)` is the second file written. The files last only as long as the caller's
// QTemporaryDir.
QStringList imageFiles(const QTemporaryDir &dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // Names run xray-0.png, xray-1.png and so on, so a second call on the same directory
        // writes over the same names rather than adding new ones.
        const QString path = dir.filePath(u"xray-%1.png"_s.arg(i));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(pngBytes(Qt::gray));
        paths.append(path);
    }
    return paths;
}

// The writes among `sent` (every write also makes the pages read again).
QStringList writes(const QStringList &sent)
{
    // Keeps the recorded requests in their order and drops each one beginning with "GET ". For
    // example, {"POST /treatments/42/images", "GET /patients/5"} gives just the POST.
    QStringList only;
    for (const QString &request : sent) {
        if (!request.startsWith(u"GET "_s))
            only.append(request);
    }
    return only;
}

// Gives an empty string for a null widget or one with no accessible interface, so a comparison
// with it fails instead of crashing.
QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *seen = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return seen ? seen->text(QAccessible::Name) : QString();
}

// The visible names under an accessible object, depth first.
void readAloud(QAccessibleInterface *node, QStringList &heard)
{
    // An invisible node is skipped together with everything under it, so texts of hidden widgets
    // never reach `heard`.
    if (!node || node->state().invisible)
        return;
    // A node without a name adds nothing itself, but its children are still walked.
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
        heard << name;
    for (int i = 0; i < node->childCount(); ++i)
        readAloud(node->child(i), heard);
}

// Returns the first visible widget named treatmentCard whose treatmentId property equals `id`, or
// null when none matches. A hidden widget carrying the same id is never returned.
QWidget *shownCard(QWidget *tab, qint64 id)
{
    for (QWidget *card : tab->findChildren<QWidget *>(u"treatmentCard"_s)) {
        if (card->isVisible() && card->property("treatmentId").toLongLong() == id)
            return card;
    }
    return nullptr;
}

// The image tiles under `within`, in findChildren order. The tests index this list, so tile 0 is
// the first stored picture.
QList<QAbstractButton *> tiles(QWidget *within)
{
    return within->findChildren<QAbstractButton *>(u"treatmentImageTile"_s);
}

// Type ids used across the tests: setTypeId(1) picks this filling, and an edited treatment built
// with `crown` is expected back with typeId 2.
const QJsonObject filling = typeJson(1, u"Filling"_s);
const QJsonObject crown = typeJson(2, u"Crown"_s);

} // namespace

// Each private slot is one test run against the harness's loopback server. A slot ending in _data
// only fills the rows its namesake reads with QFETCH.
class TestTreatmentPages final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void retryAfterAFailedUploadSendsOnlyWhatIsLeft();
    void escapeOnTheTypeListClosesOnlyTheList();
    void leavingTheFormWhileSavingDropsNothing_data();
    void leavingTheFormWhileSavingDropsNothing();
    void reopenedFormFollowsTheRunningSave();
    void leavingTheFileWhileUploadingDropsNothing_data();
    void leavingTheFileWhileUploadingDropsNothing();
    void titleIsAHeading();
    void postWithoutIdIsNotPostedAgain();
    void putWithoutIdFails();
    void editWaitsForItsRecord_data();
    void editWaitsForItsRecord();
    void storedImageDeletion_data();
    void storedImageDeletion();
    void tabSelectsAndUploads();
    void canalTipReadsInTheInterfaceDirection_data();
    void canalTipReadsInTheInterfaceDirection();
    void historyChartShowsBothArches_data();
    void historyChartShowsBothArches();
    void keyboardAndReaderReachEveryControl();
    void sameRecordReloadKeepsCardsAndFocus();
    void reloadShowsAChangedTreatmentOnItsCard();
    void cardsGetTheHeightTheyNeed_data();
    void cardsGetTheHeightTheyNeed();
    void noteReadsInItsOwnDirection_data();
    void noteReadsInItsOwnDirection();
    void cardMenuOpensAtItsButton_data();
    void cardMenuOpensAtItsButton();
    void imagesComeOnlyFromWebAddressesWithoutTheToken();
    void viewerPages();
    void viewerTaskEnds_data();
    void viewerTaskEnds();
};

// Creation succeeds and the first picture goes up, but the second upload gets a 500. The test
// relies on replies queued with `once` being used in turn for the same route, so the first image
// POST gets id 90 and the second the failure.
void TestTreatmentPages::retryAfterAFailedUploadSendsOnlyWhatIsLeft()
{
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    const QStringList files = imageFiles(h.dir, 2);
    form->setTypeId(1);
    form->setTeeth({u"16"_s, u"11"_s});
    form->addImages(files);
    // The id 42 returned here is what the image routes below are keyed on.
    h.server.once("POST",
                  u"/patients/5/treatments"_s,
                  ScriptedReply::json(201, QJsonObject{{u"id"_s, 42}}));
    h.server.once("POST",
                  u"/treatments/42/images"_s,
                  ScriptedReply::json(201,
                                      QJsonObject{{u"id"_s, 90},
                                                  {u"url"_s, u"/storage/treatments/a.png"_s}}));
    h.server.once("POST",
                  u"/treatments/42/images"_s,
                  ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Disk full"_s}}));
    // Taking the count before the click lets sentSince report only what this save sends.
    qsizetype before = h.server.requestCount();
    // The spy is made before the click so a saveFinished emitted at once is not missed.
    QSignalSpy saved(form, &TreatmentFormScreen::saveFinished);
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    QVERIFY(saved.wait(5000));
    // Three writes: the treatment is created once, and each of the two files is tried once.
    // Nothing is retried within the same save.
    QCOMPARE(writes(h.sentSince(before)),
             (QStringList{u"POST /patients/5/treatments"_s,
                          u"POST /treatments/42/images"_s,
                          u"POST /treatments/42/images"_s}));
    // The form stays, now editing what it made, with only the file that did not go up.
    QCOMPARE(h.page<TreatmentFormScreen>(), form);
    QCOMPARE(h.flashMessage(), u"Disk full"_s);
    // Holding id 42 is what turns the next Save into a PUT on that treatment instead of a second
    // creation.
    QCOMPARE(form->treatmentId(), std::optional<qint64>(42));
    QCOMPARE(form->newImages(), QStringList{files.at(1)});
    // The picture that went up stays in the strip, as a stored one: it is not picked twice.
    QCOMPARE(form->remoteImages().size(), 1);
    QCOMPARE(form->remoteImages().first().id, 90);
    // Two tiles: the stored picture with id 90 and the file still waiting.
    QTRY_COMPARE(tiles(form).size(), 2);
    QVERIFY(!form->isSaving());

    // The retry edits the treatment it made and uploads the one file left. The empty 201 body is
    // enough for an image upload here.
    h.server.once("PUT", u"/treatments/42"_s, ScriptedReply::json(200, QJsonObject{{u"id"_s, 42}}));
    h.server.once("POST", u"/treatments/42/images"_s, ScriptedReply::json(201, QJsonObject{}));
    before = h.server.requestCount();
    // A successful save may delete the form, so it is watched through a QPointer.
    QPointer<TreatmentFormScreen> alive(form);
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    // Either outcome counts as leaving: the form deleted or just hidden.
    QTRY_VERIFY_WITH_TIMEOUT(!alive || !alive->isVisible(), 5000);
    QCOMPARE(writes(h.sentSince(before)),
             (QStringList{u"PUT /treatments/42"_s, u"POST /treatments/42/images"_s}));
    // After a successful save the router is back on the patient's page.
    QCOMPARE(h.router->location(), u"/patients/5"_s);
}

void TestTreatmentPages::leavingTheFormWhileSavingDropsNothing_data()
{
    // How the page is left: "esc" presses Escape, "arrow" clicks the back button, and "go"
    // navigates through the router directly.
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("lastFails");
    QTest::newRow("Esc") << u"esc"_s << false;
    QTest::newRow("back arrow") << u"arrow"_s << false;
    QTest::newRow("another page") << u"go"_s << false;
    QTest::newRow("Esc, the last upload fails") << u"esc"_s << true;
}

void TestTreatmentPages::leavingTheFormWhileSavingDropsNothing()
{
    QFETCH(QString, leave);
    QFETCH(bool, lastFails);
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    form->setTypeId(1);
    form->setTeeth({u"16"_s});
    form->addImages(imageFiles(h.dir, 3));
    h.server.once("POST",
                  u"/patients/5/treatments"_s,
                  ScriptedReply::json(201, QJsonObject{{u"id"_s, 42}}));
    // The 150 ms delay keeps each upload running long enough for the page to be left while
    // pictures are still going up.
    const auto later = std::chrono::milliseconds(150);
    const ScriptedReply uploaded = ScriptedReply::json(201, QJsonObject{}).after(later);
    h.server.once("POST", u"/treatments/42/images"_s, uploaded);
    h.server.once("POST", u"/treatments/42/images"_s, uploaded);
    h.server.once("POST",
                  u"/treatments/42/images"_s,
                  lastFails ? ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Disk full"_s}})
                            : uploaded);
    const qsizetype before = h.server.requestCount();
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    // Waiting for the first image POST means the treatment exists and the uploads have begun
    // before the form is left.
    QTRY_VERIFY_WITH_TIMEOUT(h.sentSince(before).contains(u"POST /treatments/42/images"_s), 5000);

    QPointer<TreatmentFormScreen> alive(form);
    if (leave == u"esc")
        QTest::keyClick(form, Qt::Key_Escape);
    else if (leave == u"arrow")
        form->findChild<QAbstractButton *>(u"backButton"_s)->click();
    else
        h.router->go(u"/patients/5"_s);
    // Leaving must delete the form itself; the uploads go on without it.
    QTRY_VERIFY(!alive);
    QCOMPARE(h.router->location(), u"/patients/5"_s);

    // Every picture is sent all the same; a failure after the form has gone is told.
    QTRY_COMPARE_WITH_TIMEOUT(writes(h.sentSince(before)).count(u"POST /treatments/42/images"_s),
                              3,
                              5000);
    // The upload ends of its own; nothing of it outlives the test.
    QTRY_VERIFY_WITH_TIMEOUT(!h.api->findChild<TreatmentUpload *>(), 5000);
    // With the last upload failing, the message shown after the form has gone names the server's
    // reason.
    if (lastFails) {
        QTRY_VERIFY(h.flashMessage().contains(u"Disk full"_s));
        // The text opens with the English "picturesNotUploaded" string, and the server's "Disk
        // full" follows somewhere after it.
        QVERIFY(h.flashMessage().startsWith(S(false)(u"picturesNotUploaded")));
    }
}

// The form left while its pictures go up and opened again on that treatment: it shows them
// going, and its Save sends nothing twice.
void TestTreatmentPages::reopenedFormFollowsTheRunningSave()
{
    // Treatment 7 is stored with one tooth, so the edit form opens on an existing record.
    TreatmentPagesHarness h;
    h.serveRecord({treatmentJson(7, u"2026-02-03"_s, crown, {toothJson(u"26"_s)})});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/7/edit"_s);
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    const QStringList files = imageFiles(h.dir, 3);
    form->addImages(files);
    // `on` answers every matching request the same way, so any extra PUT or POST would also
    // succeed and would show up in the counts at the end.
    h.server.on("PUT", u"/treatments/7"_s, ScriptedReply::json(200, QJsonObject{{u"id"_s, 7}}));
    h.server.on("POST",
                u"/treatments/7/images"_s,
                ScriptedReply::json(201, QJsonObject{}).after(std::chrono::milliseconds(300)));
    const qsizetype before = h.server.requestCount();
    // The 300 ms per upload keeps the save running while the form is left and opened again.
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    QTRY_VERIFY(h.sentSince(before).contains(u"POST /treatments/7/images"_s));
    QPointer<TreatmentFormScreen> old(form);
    QTest::keyClick(form, Qt::Key_Escape);
    QTRY_VERIFY(!old);

    // Opening the same edit route builds a new form for treatment 7 while the old upload still
    // runs.
    h.router->push(u"/patients/5/treatments/7/edit"_s);
    TreatmentFormScreen *again = nullptr;
    QTRY_VERIFY((again = h.page<TreatmentFormScreen>()) && again->isReady());
    // The running upload for treatment 7 is looked up through the api object that owns it.
    const TreatmentUpload *upload = TreatmentUpload::running(h.api.get(), 7);
    QVERIFY(upload);
    QVERIFY(again->isSaving());
    // The reopened form shows as new images exactly the files the upload has yet to send.
    QCOMPARE(again->newImages(), upload->remaining());
    QVERIFY(!again->newImages().isEmpty());
    auto *save = again->findChild<QAbstractButton *>(u"saveButton"_s);
    // Save stays disabled while the upload runs, so the click just below must send nothing.
    QVERIFY(!save->isEnabled());
    save->click();

    // Once the upload object is gone, the reopened form stops saving, its pending list empties and
    // Save works again.
    QTRY_VERIFY_WITH_TIMEOUT(!h.api->findChild<TreatmentUpload *>(), 5000);
    QVERIFY(!again->isSaving());
    QVERIFY(again->newImages().isEmpty());
    QVERIFY(save->isEnabled());
    const QStringList sent = writes(h.sentSince(before));
    // One PUT and three POSTs in all: neither the reopened form nor its click added a request.
    QCOMPARE(sent.count(u"PUT /treatments/7"_s), 1);
    QCOMPARE(sent.count(u"POST /treatments/7/images"_s), 3);
}

void TestTreatmentPages::leavingTheFileWhileUploadingDropsNothing_data()
{
    // True reloads the patient file in place; false navigates away to the patient list.
    QTest::addColumn<bool>("reloadOnly");
    QTest::newRow("the file reloaded from another tab") << true;
    QTest::newRow("the file left") << false;
}

void TestTreatmentPages::leavingTheFileWhileUploadingDropsNothing()
{
    QFETCH(bool, reloadOnly);
    TreatmentPagesHarness h;
    h.serveRecord({treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)})});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    // Selecting treatment 1 is what makes its image row appear.
    tab->setSelectedId(1);
    TreatmentImagesRow *row = nullptr;
    QTRY_VERIFY((row = tab->findChild<TreatmentImagesRow *>()) && row->isVisible());
    // The harness picker hands back these three files at the next pick, so the add button needs no
    // dialog.
    h.picker.next = imageFiles(h.dir, 3);
    h.server.on("POST",
                u"/treatments/1/images"_s,
                ScriptedReply::json(201, QJsonObject{}).after(std::chrono::milliseconds(250)));
    const qsizetype before = h.server.requestCount();
    // Clicking add starts the upload of the picked files to treatment 1.
    row->findChild<QAbstractButton *>(u"treatmentImageAdd"_s)->click();
    QTRY_VERIFY(h.sentSince(before).contains(u"POST /treatments/1/images"_s));

    QPointer<TreatmentsTab> old(tab);
    if (reloadOnly)
        h.loadedFile()->reload();
    else
        h.router->go(u"/patients"_s);
    // Either way the old tab is deleted while the uploads keep going.
    QTRY_VERIFY(!old);
    if (reloadOnly) {
        // The tab made afresh knows the upload still runs: no second one starts meanwhile.
        TreatmentsTab *fresh = nullptr;
        QTRY_VERIFY(
            (fresh = h.loadedFile() ? h.loadedFile()->findChild<TreatmentsTab *>() : nullptr));
        // The rebuilt tab reports treatment 1 as uploading, which keeps a second upload from
        // starting there.
        QTRY_COMPARE(fresh->uploadingId(), std::optional<qint64>(1));
    }
    // All three pictures arrive whichever way the tab was left, and then the upload object
    // disappears.
    QTRY_COMPARE_WITH_TIMEOUT(writes(h.sentSince(before)).count(u"POST /treatments/1/images"_s),
                              3,
                              5000);
    QTRY_VERIFY_WITH_TIMEOUT(!h.api->findChild<TreatmentUpload *>(), 5000);
}

void TestTreatmentPages::escapeOnTheTypeListClosesOnlyTheList()
{
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    form->setTeeth({u"16"_s});
    auto *box = form->findChild<QComboBox *>(u"choiceBox"_s);
    QVERIFY(box);
    // Space on the focused combo box opens its popup list.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QTRY_VERIFY(box->view()->isVisible());
    // As on a desktop, the list takes the keys while the form's window stays the active one, so
    // the Esc also reaches the window's own keys.
    QApplication::setActiveWindow(form->window());
    QTest::keyClick(box, Qt::Key_Escape);
    QTRY_VERIFY(!box->view()->isVisible());
    // The short wait lets any queued navigation run, so an Escape wrongly handled by the page
    // would show up in the location check.
    QTest::qWait(50);
    QCOMPARE(h.router->location(), u"/patients/5/treatments/new"_s);
    QCOMPARE(h.page<TreatmentFormScreen>(), form);
    // The single chosen tooth survives; an Escape taken by the page would have left the form.
    QCOMPARE(form->draft().teeth.size(), 1);
    // With the list closed, Esc is the page's again.
    QApplication::setActiveWindow(form->window());
    QTest::keyClick(box, Qt::Key_Escape);
    // The second Escape, with the list closed, takes the page back to the patient.
    QTRY_COMPARE(h.router->location(), u"/patients/5"_s);
}

void TestTreatmentPages::titleIsAHeading()
{
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QVERIFY(form);
    auto *title = form->findChild<QLabel *>(u"treatmentFormTitle"_s);
    QVERIFY(title);
    // Being announced as a heading is tested through the accessible role, not just the look of the
    // label.
    QAccessibleInterface *seen = QAccessible::queryAccessibleInterface(title);
    QCOMPARE(seen->role(), QAccessible::Heading);
    QCOMPARE(seen->text(QAccessible::Name), u"New treatment"_s);
    // Besides the role, the title must look like a heading: at least 18 px and bold.
    QVERIFY(title->font().pixelSize() >= 18);
    QVERIFY(title->font().weight() >= QFont::Bold);
}

void TestTreatmentPages::postWithoutIdIsNotPostedAgain()
{
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QTRY_VERIFY(form->isReady());
    form->setTypeId(1);
    form->setTeeth({u"16"_s});
    form->addImages(imageFiles(h.dir, 1));
    // A 201 carrying no id: the treatment may exist, but the form cannot tell which one it is.
    h.server.on("POST",
                u"/patients/5/treatments"_s,
                ScriptedReply::json(201, QJsonObject{{u"ok"_s, true}}));
    const qsizetype before = h.server.requestCount();
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    // It may have been saved: the file is shown and read again, nothing is posted twice.
    QTRY_COMPARE_WITH_TIMEOUT(h.router->location(), u"/patients/5"_s, 5000);
    // The patient file is read again after the form is left, so a treatment that did get saved
    // appears.
    QTRY_VERIFY(h.sentSince(before).contains(u"GET /patients/5"_s));
    // The creation is sent once only, so an unknown outcome never creates a duplicate.
    QCOMPARE(h.sentSince(before).count(u"POST /patients/5/treatments"_s), 1);
    // Without an id no picture is uploaded at all.
    QVERIFY(!h.sentSince(before).contains(u"POST /treatments/42/images"_s));
    QCOMPARE(h.flashMessage(), S(false)(u"treatmentMaybeSaved"));
}

void TestTreatmentPages::putWithoutIdFails()
{
    TreatmentPagesHarness h;
    QJsonObject record = patientJson(5, u"Rana Haddad"_s, {}, 30);
    record.insert(u"treatments"_s,
                  QJsonArray{treatmentJson(7, u"2026-02-03"_s, crown, {toothJson(u"26"_s)})});
    // The record is served for every GET, and the edit route is opened directly rather than
    // through openForm.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record));
    h.openRoutes({u"/patients/5/treatments/7/edit"_s});
    auto *form = h.page<TreatmentFormScreen>();
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    form->addImages(imageFiles(h.dir, 1));
    // The PUT succeeds by status but its body carries no id.
    h.server.on("PUT", u"/treatments/7"_s, ScriptedReply::json(200, QJsonObject{{u"ok"_s, true}}));
    const qsizetype before = h.server.requestCount();
    form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form->isSaving(), 5000);
    // Not a success: the form stays with its image, which went nowhere.
    QCOMPARE(writes(h.sentSince(before)), QStringList{u"PUT /treatments/7"_s});
    QCOMPARE(h.page<TreatmentFormScreen>(), form);
    // The form reports the shared unexpected-reply text and stays open with its one new image.
    QCOMPARE(h.flashMessage(), ApiText::unexpectedReply.toString());
    QCOMPARE(form->newImages().size(), 1);
}

void TestTreatmentPages::editWaitsForItsRecord_data()
{
    QTest::addColumn<int>("status");
    // False serves the record without treatment 7, so the edit has nothing to load.
    QTest::addColumn<bool>("holdsTreatment");
    QTest::newRow("loaded") << 200 << true;
    QTest::newRow("treatment not in the record") << 200 << false;
    QTest::newRow("server error") << 500 << true;
}

void TestTreatmentPages::editWaitsForItsRecord()
{
    QFETCH(int, status);
    QFETCH(bool, holdsTreatment);
    TreatmentPagesHarness h;
    // Treatment 7 holds tooth 26 with the value "19.5" and tooth 11 with none, and its status is
    // "completed".
    const QJsonArray stored{treatmentJson(7,
                                          u"2026-02-03"_s,
                                          crown,
                                          {toothJson(u"26"_s, u"19.5"_s), toothJson(u"11"_s)},
                                          {},
                                          u"completed"_s)};
    // With 8 as the record's last value the patient is a child, so keeping the crown in
    // typesOffered is the case under test.
    QJsonObject record = patientJson(5, u"Rana Haddad"_s, {}, 8);
    record.insert(u"treatments"_s, holdsTreatment ? stored : QJsonArray());
    // The first read is slow: until it has come, nothing can be typed or saved.
    h.server.once("GET",
                  u"/patients/5"_s,
                  ScriptedReply::json(status,
                                      status == 200
                                          ? QJsonValue(record)
                                          : QJsonValue(QJsonObject{{u"message"_s, u"Down"_s}}))
                      .after(std::chrono::milliseconds(400)));
    // Only the first read is the slow scripted one; any later read, such as the retry, gets the
    // full record at once.
    h.server.on("GET", u"/patients/5"_s, ScriptedReply::json(200, record));
    h.openRoutes({u"/patients/5/treatments/7/edit"_s});
    auto *form = h.page<TreatmentFormScreen>();
    QVERIFY(form);
    auto *save = form->findChild<QAbstractButton *>(u"saveButton"_s);
    // Before the first reply nothing is ready and Save is disabled.
    QVERIFY(!form->isReady());
    QVERIFY(!save->isEnabled());
    // loadFinished is awaited for success and failure alike.
    QSignalSpy loaded(form, &TreatmentFormScreen::loadFinished);
    QVERIFY(loaded.wait(5000));
    auto *statusBlock = form->findChild<LoadStatus *>(u"treatmentFormStatus"_s);
    if (status == 200 && holdsTreatment) {
        QVERIFY(form->isReady());
        QVERIFY(save->isEnabled());
        QCOMPARE(form->draft().typeId, std::optional<qint64>(2));
        QCOMPARE(form->draft().status, u"completed"_s);
        // Teeth come back in stored order, with tooth 11's missing value as an empty QString.
        QCOMPARE(form->draft().teeth, (ChosenTeeth{{u"26"_s, u"19.5"_s}, {u"11"_s, QString()}}));
        // A child keeps the adult type of the treatment being edited.
        QCOMPARE(form->typesOffered().size(), 2);
        QCOMPARE(statusBlock->shown(), LoadStatus::Shown::Content);
        return;
    }
    // A missing treatment and a server error end the same way: an error block, with the form not
    // ready and Save disabled.
    QVERIFY(!form->isReady());
    QVERIFY(!save->isEnabled());
    QCOMPARE(statusBlock->shown(), LoadStatus::Shown::Error);
    if (status == 500) {
        // Retry reads it again and the form opens.
        Q_EMIT statusBlock->retry();
        QVERIFY(loaded.wait(5000));
        QVERIFY(form->isReady());
        QCOMPARE(form->draft().typeId, std::optional<qint64>(2));
    }
}

void TestTreatmentPages::storedImageDeletion_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("deleted") << 200;
    QTest::newRow("refused") << 403;
}

void TestTreatmentPages::storedImageDeletion()
{
    QFETCH(int, status);
    TreatmentPagesHarness h;
    const QJsonArray images{QJsonObject{{u"id"_s, 31}, {u"url"_s, u"/storage/a.png"_s}},
                            QJsonObject{{u"id"_s, 32}, {u"url"_s, u"/storage/b.png"_s}}};
    h.serveRecord({treatmentJson(7, u"2026-02-03"_s, crown, {toothJson(u"26"_s)}, images)});
    // One scripted DELETE for image 31. Its message body only matters when the status is a
    // refusal.
    h.server.on("DELETE",
                u"/treatment-images/31"_s,
                ScriptedReply::json(status, QJsonObject{{u"message"_s, u"Not yours"_s}}));
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/7/edit"_s);
    QTRY_VERIFY_WITH_TIMEOUT(form->isReady(), 5000);
    QCOMPARE(form->remoteImages().size(), 2);
    // The first tile is stored image 31, and its delete badge is the button clicked.
    auto *badge = tiles(form).at(0)->findChild<QAbstractButton *>(u"treatmentImageDelete"_s);
    QVERIFY(badge);
    badge->click();
    // Deleting asks first; the request is sent only after the confirm dialog's confirm button.
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"confirmDialog"_s);
    QVERIFY(dialog);
    const qsizetype before = h.server.requestCount();
    dialog->findChild<QAbstractButton *>(u"dialogConfirm"_s)->click();
    QTRY_VERIFY(h.sentSince(before).contains(u"DELETE /treatment-images/31"_s));
    if (status == 200) {
        // On 200, image 32 is all that remains.
        QTRY_COMPARE(form->remoteImages().size(), 1);
        QCOMPARE(form->remoteImages().at(0).id, 32);
    } else {
        // On 403 the server's message is shown and both stored images stay.
        QTRY_COMPARE(h.flashMessage(), u"Not yours"_s);
        QCOMPARE(form->remoteImages().size(), 2);
    }
}

void TestTreatmentPages::tabSelectsAndUploads()
{
    TreatmentPagesHarness h;
    h.serveRecord(
        {treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s), toothJson(u"11"_s)}),
         treatmentJson(2, u"2026-02-05"_s, crown, {toothJson(u"16"_s)})});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    QCOMPARE(tab->treatments().size(), 2);
    // The image row exists only after a card is selected.
    QVERIFY(!tab->findChild<TreatmentImagesRow *>());
    // The same lookup as shownCard, kept local to this test.
    const auto card = [tab](qint64 id) -> QWidget * {
        for (QWidget *c : tab->findChildren<QWidget *>(u"treatmentCard"_s))
            if (c->isVisible() && c->property("treatmentId").toLongLong() == id)
                return c;
        return nullptr;
    };
    // The click lands at (30, 20), inside the card, which selects it.
    QTest::mouseClick(card(1), Qt::LeftButton, {}, QPoint(30, 20));
    QTRY_COMPARE(tab->selectedId(), std::optional<qint64>(1));
    // Treatment 1 has teeth 16 and 11, so the chart gets two colours.
    QCOMPARE(tab->chartColors().size(), 2);
    TreatmentImagesRow *row = nullptr;
    QTRY_VERIFY((row = tab->findChild<TreatmentImagesRow *>()) && row->isVisible());
    // A tap inside the strip keeps the selection.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, 4));
    QTest::qWait(50);
    QCOMPARE(tab->selectedId(), std::optional<qint64>(1));

    h.picker.next = imageFiles(h.dir, 2);
    h.server.on("POST",
                u"/treatments/1/images"_s,
                ScriptedReply::json(201, QJsonObject{}).after(std::chrono::milliseconds(150)));
    const qsizetype before = h.server.requestCount();
    row->findChild<QAbstractButton *>(u"treatmentImageAdd"_s)->click();
    // The tab reports treatment 1 as uploading, shows a progress bar and disables adding while the
    // two files go up.
    QTRY_COMPARE(tab->uploadingId(), std::optional<qint64>(1));
    QTRY_VERIFY(tab->findChild<TreatmentImagesRow *>()->progressBar()->isVisible());
    QVERIFY(!tab->findChild<TreatmentImagesRow *>()
                 ->findChild<QAbstractButton *>(u"treatmentImageAdd"_s)
                 ->isEnabled());
    // After the last upload the file is read again with its pages built afresh.
    QPointer<TreatmentsTab> old(tab);
    // The tab is rebuilt after the last upload, so the old pointer is cleared.
    QTRY_VERIFY_WITH_TIMEOUT(!old, 5000);
    // Exactly the two picked files are posted, with no other write.
    QCOMPARE(writes(h.sentSince(before)),
             (QStringList{u"POST /treatments/1/images"_s, u"POST /treatments/1/images"_s}));
}

void TestTreatmentPages::canalTipReadsInTheInterfaceDirection_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QString>("canal");
    // The Arabic row's canal summary starts with a Latin code, and the English row's with an
    // Arabic name. Each first letter opposes the interface's direction.
    QTest::newRow("Arabic: a Latin code first")
        << true << uR"([{"code":"C","name":"القناة الوحيدة","length":"20.5"}])"_s;
    QTest::newRow("English: a canal named in Arabic first")
        << false << uR"([{"code":"","name":"قناة ثالثة","length":"19"}])"_s;
}

// A tooltip takes its direction from its first letter; the tooth chip's canal summary reads in
// the interface's direction whatever letter it starts with.
void TestTreatmentPages::canalTipReadsInTheInterfaceDirection()
{
    QFETCH(bool, arabic);
    QFETCH(QString, canal);
    TreatmentPagesHarness h;
    h.session.arabic = arabic;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QVERIFY(form);
    QTRY_VERIFY(form->isReady());
    form->setTeeth({u"16"_s});
    // setCanal takes the tooth number and the canal list as the same JSON array text a record
    // carries.
    form->setCanal(u"16"_s, canal);
    // The chip sought is a visible toothChip flagged as having canals.
    const auto measuredChip = [form]() -> QToolButton * {
        for (QToolButton *c : form->findChildren<QToolButton *>(u"toothChip"_s))
            if (c->isVisible() && c->property("hasCanal").toBool())
                return c;
        return nullptr;
    };
    QToolButton *chip = nullptr;
    QTRY_VERIFY((chip = measuredChip()));
    QCOMPARE(chip->toolTip().isRightToLeft(), arabic);
    // The summary shows the length with its unit, in the interface language: "19 mm" in English.
    QVERIFY(chip->toolTip().contains(arabic ? u"20.5 مم"_s : u"19 mm"_s));
}

void TestTreatmentPages::historyChartShowsBothArches_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("teeth");
    // Each row gives the window size, the patient's age, and the expected glyph count: 32 for the
    // adult, 20 for the child of 8.
    QTest::newRow("1440x900") << QSize(1440, 900) << 34 << 32;
    QTest::newRow("900x700") << QSize(900, 700) << 34 << 32;
    QTest::newRow("900x700, a child") << QSize(900, 700) << 8 << 20;
}

// In the program's frame, the whole chart is in sight as the tab opens: no tooth below the
// visible part of the page, none cut at its sides.
void TestTreatmentPages::historyChartShowsBothArches()
{
    QFETCH(QSize, window);
    QFETCH(int, age);
    QFETCH(int, teeth);
    TreatmentPagesHarness h;
    h.serveRecord({treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)})}, age);
    TreatmentsTab *tab = h.openTab(window.width(), window.height(), true);
    QVERIFY(tab);
    auto *chart = tab->findChild<ToothChart *>(u"historyChart"_s);
    QVERIFY(chart);
    auto *viewport = tab->findChild<RecycledList *>(u"treatmentList"_s)->viewport();
    // The chart counts only once it is shown and has drawn glyphs.
    QTRY_VERIFY(chart->isVisible() && !chart->glyphs().isEmpty());
    // The short wait lets the layout settle before positions are measured.
    QTest::qWait(50);
    QCOMPARE(chart->glyphs().size(), teeth);
    // A one-pixel margin on each side absorbs rounding of the fractional glyph boxes.
    const QRectF seen = QRectF(viewport->rect()).adjusted(-1, -1, 1, 1);
    for (const ToothGlyph *tooth : chart->glyphs()) {
        // box() is in the glyph's parent coordinates, so it is shifted by where that parent's
        // origin lies in the viewport.
        const QPointF body = tooth->parentWidget()->mapTo(viewport, QPoint(0, 0));
        QVERIFY2(seen.contains(tooth->box().translated(body)), qPrintable(tooth->objectName()));
    }
    QVERIFY(chart->width() > 200); // scaled to fit, not shrunk to nothing
}

// From the add button, Tab walks the chart's view buttons, then each card and its controls, the
// selected one's pictures too, and leaves the list after the last; Enter on a card selects it,
// and a screen reader hears each card with its texts.
void TestTreatmentPages::keyboardAndReaderReachEveryControl()
{
    TreatmentPagesHarness h;
    const QJsonArray images{QJsonObject{{u"id"_s, 31}, {u"url"_s, u"/storage/a.png"_s}}};
    h.serveRecord({treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)}),
                   treatmentJson(2, u"2026-02-05"_s, crown, {toothJson(u"21"_s)}, images)});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    auto *add = tab->findChild<QAbstractButton *>(u"addTreatmentButton"_s);
    add->setFocus();
    // Three Tabs from the add button: the chart's two view buttons, then the first card.
    QTest::keyClick(add, Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shownCard(tab, 1));
    // A card is named by its type and date together, and is announced as a button.
    QCOMPARE(accessibleName(QApplication::focusWidget()), u"Filling 2026-01-05"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->role(),
             QAccessible::Button);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // After a card comes its "more" menu button, then the next card.
    QCOMPARE(accessibleName(QApplication::focusWidget()), S(false)(u"more"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shownCard(tab, 2));
    // Return selects card 2 and leaves the focus on that card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(tab->selectedId(), std::optional<qint64>(2));
    QCOMPARE(QApplication::focusWidget(), shownCard(tab, 2));
    QStringList walked;
    // On the selected card, Tab reaches the menu, then the single picture ("images 1"), then the
    // add-images button.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << accessibleName(QApplication::focusWidget());
    }
    const S en(false);
    QCOMPARE(walked, (QStringList{en(u"more"), en(u"images") + u" 1"_s, en(u"addImages")}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // One more Tab leaves the tab entirely, so the walk does not loop inside the list.
    QVERIFY(!tab->isAncestorOf(QApplication::focusWidget()));

    QStringList heard;
    readAloud(QAccessible::queryAccessibleInterface(tab), heard);
    // Card titles, dates, tooth lists and type names must all be reachable by a screen reader.
    for (const QString &text : {u"Filling 2026-01-05"_s,
                                u"2026-01-05"_s,
                                u"Teeth: 16"_s,
                                u"Crown 2026-02-05"_s,
                                u"Teeth: 21"_s,
                                u"Crown"_s})
        QVERIFY2(heard.contains(text), qPrintable(text));
}

// A reload that brings the same record binds the cards again: the same widgets, the focus where
// it was, the view where it was.
void TestTreatmentPages::sameRecordReloadKeepsCardsAndFocus()
{
    TreatmentPagesHarness h;
    QJsonArray many;
    // Sixty treatments make a list taller than the 700-pixel window, so the scroll position
    // matters.
    for (int id = 1; id <= 60; ++id)
        many.append(treatmentJson(id, u"2025-01-01"_s, filling, {toothJson(u"16"_s)}));
    h.serveRecord(many);
    TreatmentsTab *tab = h.openTab(1200, 700);
    QVERIFY(tab);
    auto *list = tab->findChild<RecycledList *>(u"treatmentList"_s);
    list->scrollToRow(30);
    QWidget *card = shownCard(tab, 30);
    QVERIFY(card);
    auto *more = card->findChild<QToolButton *>(u"treatmentMenuButton"_s);
    more->setFocus();
    // Position, scroll value and focus are recorded before the reload to compare after it.
    const QPoint where = card->pos();
    const int scrolled = list->verticalScrollBar()->value();
    QSignalSpy loaded(h.loadedFile(), &PatientFileScreen::loadFinished);
    // Bumping the harness refresh makes the patient file load again; the spy waits for that load
    // to finish.
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    // Flushing deferred deletions makes a card replaced through deleteLater really gone before the
    // pointer comparison.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The same widget, in the same place, at the same scroll, with the same button focused.
    QCOMPARE(shownCard(tab, 30), card);
    QCOMPARE(card->pos(), where);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    QCOMPARE(QApplication::focusWidget(), more);
}

// A reload that changes one treatment of the list shows the change on the card that showed it.
void TestTreatmentPages::reloadShowsAChangedTreatmentOnItsCard()
{
    TreatmentPagesHarness h;
    const QJsonObject first = treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)});
    h.serveRecord({first, treatmentJson(2, u"2026-02-05"_s, crown, {toothJson(u"21"_s)})});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    tab->findChild<RecycledList *>(u"treatmentList"_s)->scrollToRow(2);
    QWidget *card = shownCard(tab, 2);
    QVERIFY(card);
    // Only treatment 2's date changes in the record served next.
    h.serveRecord({first, treatmentJson(2, u"2026-03-09"_s, crown, {toothJson(u"21"_s)})});
    QSignalSpy loaded(h.loadedFile(), &PatientFileScreen::loadFinished);
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    // The card widget is kept and shows the new date in its accessible name.
    QCOMPARE(shownCard(tab, 2), card);
    QCOMPARE(accessibleName(card), u"Crown 2026-03-09"_s);
}

void TestTreatmentPages::cardsGetTheHeightTheyNeed_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("selected");
    QTest::newRow("wide") << 1200 << false;
    QTest::newRow("narrow, the note wraps") << 420 << false;
    QTest::newRow("selected, its pictures shown") << 900 << true;
}

// Each card is given the height its texts, canal boxes and pictures take at its width, though
// it was measured before it was shown and its widget showed another treatment before.
void TestTreatmentPages::cardsGetTheHeightTheyNeed()
{
    QFETCH(int, width);
    QFETCH(bool, selected);
    TreatmentPagesHarness h;
    // Three canals, each with a code, a name and a length.
    const QString canals
        = uR"([{"code":"MB","name":"Mesiobuccal","length":"21"},{"code":"DB","name":"Distobuccal","length":"20.5"},{"code":"P","name":"Palatal","length":"22"}])"_s;
    QJsonArray records;
    // Odd ids are fillings with notes, even ids crowns. Tooth 26 carries three canals unless the
    // id divides by 3, and tooth 16 carries them only when it divides by 4.
    for (int id = 1; id <= 12; ++id) {
        QJsonObject record = treatmentJson(id,
                                           u"2026-01-05"_s,
                                           id % 2 ? filling : crown,
                                           {toothJson(u"26"_s, id % 3 ? canals : u"19"_s),
                                            toothJson(u"16"_s, id % 4 ? QJsonValue() : canals)});
        if (id % 2)
            record.insert(u"notes"_s,
                          QString(u"Sensitive to cold, review in two weeks. "_s).repeated(id));
        records.append(record);
    }
    h.serveRecord(records);
    TreatmentsTab *tab = h.openTab(width, 800);
    QVERIFY(tab);
    // Selecting treatment 3 adds its picture strip to that card's height.
    if (selected)
        tab->setSelectedId(3);
    auto *list = tab->findChild<RecycledList *>(u"treatmentList"_s);
    for (int row = 1; row <= 12; ++row) {
        list->scrollToRow(row);
        QWidget *card = list->rowWidget(row);
        QVERIFY(card);
        // Each card scrolled into view settles at the height heightForWidth gives for its width.
        QTRY_COMPARE(card->height(), card->heightForWidth(card->width()));
    }
}

void TestTreatmentPages::noteReadsInItsOwnDirection_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QString>("note");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("Arabic page, a Latin note") << true << u"Crown next visit."_s << Qt::LeftToRight;
    QTest::newRow("Arabic page, a note starting with a Latin code")
        << true << u"MB2 مكلّس."_s << Qt::LeftToRight;
    QTest::newRow("English page, an Arabic note")
        << false << u"تاج في الزيارة القادمة."_s << Qt::RightToLeft;
    // A note with digits only has no letter, so it follows the Arabic page, right to left.
    QTest::newRow("Arabic page, digits only") << true << u"12/3"_s << Qt::RightToLeft;
}

// A note is the user's paragraph: it is drawn as the same text laid out in the direction of its
// first letter from its own start (a Latin sentence ends with its full stop on the right), or in
// the page's direction when it has no letter.
void TestTreatmentPages::noteReadsInItsOwnDirection()
{
    QFETCH(bool, arabic);
    QFETCH(QString, note);
    QFETCH(Qt::LayoutDirection, direction);
    TreatmentPagesHarness h;
    h.session.arabic = arabic;
    QJsonObject record = treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)});
    record.insert(u"notes"_s, note);
    h.serveRecord({record});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    QWidget *card = nullptr;
    QTRY_VERIFY((card = shownCard(tab, 1)) && card->isVisible());
    // Where the card shows the note, as a screen reader finds it.
    QRect shown;
    // The note's place is found among the card's accessible children as the static text equal to
    // the note, mapped from global coordinates into the card.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
    for (int i = 0; i < face->childCount(); ++i) {
        if (QAccessibleInterface *part = face->child(i);
            part->text(QAccessible::Name) == note && part->role() == QAccessible::StaticText)
            shown = QRect(card->mapFromGlobal(part->rect().topLeft()), part->rect().size());
    }
    // An empty rectangle means the note was never found.
    QVERIFY(!shown.isEmpty());
    SoftCard surface; // the card's own surface under a label of the note's font and direction
    // A 20-pixel margin around the label keeps it clear of the surface's edges.
    surface.resize(shown.size() + QSize(40, 40));
    QLabel expected(note, &surface);
    expected.setFont(AppFont::cairo(13, 400));
    expected.setWordWrap(true);
    expected.setLayoutDirection(direction);
    // AlignLeading follows the label's own direction, so the start of the note sits on its first
    // letter's side.
    expected.setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    expected.setGeometry(QRect(QPoint(20, 20), shown.size()));
    const auto picture = [](QWidget *widget, const QRect &area) {
        return widget->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // The card's pixels where the note is must match the reference label's pixels exactly.
    QCOMPARE(picture(card, shown), picture(&surface, expected.geometry()));
}

void TestTreatmentPages::cardMenuOpensAtItsButton_data()
{
    // Adds the rows with the arabic column read below.
    MenuChecks::addLanguageRows();
}

void TestTreatmentPages::cardMenuOpensAtItsButton()
{
    QFETCH(bool, arabic);
    TreatmentPagesHarness h;
    h.session.arabic = arabic;
    h.serveRecord({treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)})});
    TreatmentsTab *tab = h.openTab();
    QVERIFY(tab);
    auto *more = tab->findChild<QToolButton *>(u"treatmentMenuButton"_s);
    // An empty string means the menu opened where it should relative to its button, on the End
    // side.
    const QString fault = MenuChecks::faultAfterClick(more, MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTreatmentPages::imagesComeOnlyFromWebAddressesWithoutTheToken()
{
    TreatmentPagesHarness h;
    // Images are served outside the api prefix, as stored files are.
    h.server.on("GET",
                u"(outside /api)/storage/a.png"_s,
                ScriptedReply::raw(200, pngBytes(Qt::red), "image/png"));
    // Three addresses: a relative storage path, a file URL and an ftp URL. Only the first is a web
    // address.
    const QJsonArray images{QJsonObject{{u"id"_s, 1}, {u"url"_s, u"/storage/a.png"_s}},
                            QJsonObject{{u"id"_s, 2}, {u"url"_s, u"file:///etc/hostname"_s}},
                            QJsonObject{{u"id"_s, 3}, {u"url"_s, u"ftp://example.org/c.png"_s}}};
    h.serveRecord({treatmentJson(1, u"2026-01-05"_s, filling, {toothJson(u"16"_s)}, images)});
    TreatmentsTab *tab = h.openTab();
    tab->setSelectedId(1);
    TreatmentImagesRow *row = nullptr;
    QTRY_VERIFY((row = tab->findChild<TreatmentImagesRow *>()) != nullptr);
    // The first tile has loaded its picture before the requests are counted.
    QTRY_VERIFY_WITH_TIMEOUT(tiles(row).value(0)
                                 && tiles(row).at(0)->property("pictureLoaded").toBool(),
                             5000);
    // The short wait gives any later fetch time to appear among the requests.
    QTest::qWait(100);
    QStringList outside;
    for (const RecordedRequest &request : h.server.requests()) {
        if (request.path.startsWith(u"(outside /api)"_s)) {
            outside.append(request.path);
            // The request outside the api carries neither the authorization header nor the clinic
            // header.
            QVERIFY(!request.hasHeader("authorization"));
            QVERIFY(!request.hasHeader("x-clinic-id"));
        }
    }
    // Exactly one outside request was made: the file and ftp addresses are never fetched.
    QCOMPARE(outside, QStringList{u"(outside /api)/storage/a.png"_s});
    QVERIFY(!tiles(row).at(1)->property("pictureLoaded").toBool());
    QVERIFY(!tiles(row).at(2)->property("pictureLoaded").toBool());
}

void TestTreatmentPages::viewerPages()
{
    TreatmentPagesHarness h;
    h.serveRecord({});
    TreatmentFormScreen *form = h.openForm(u"/patients/5/treatments/new"_s);
    QTRY_VERIFY(form->isReady());
    form->addImages(imageFiles(h.dir, 3));
    QList<QAbstractButton *> thumbs = tiles(form);
    QCOMPARE(thumbs.size(), 3);
    // Clicking the third tile opens the viewer on that picture, shown as "3 / 3".
    thumbs.at(2)->click();
    QWidget *viewer = nullptr;
    QTRY_VERIFY((viewer = h.window->findChild<QWidget *>(u"treatmentImagesViewer"_s)) != nullptr);
    auto *counter = viewer->findChild<QLabel *>(u"viewerCounter"_s);
    auto *previous = viewer->findChild<QAbstractButton *>(u"viewerPrevious"_s);
    auto *next = viewer->findChild<QAbstractButton *>(u"viewerNext"_s);
    QCOMPARE(counter->text(), u"3 / 3"_s);
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());
    // Right on the last picture does nothing: the viewer does not wrap around.
    QTest::keyClick(viewer, Qt::Key_Right);
    QCOMPARE(counter->text(), u"3 / 3"_s);
    QTest::keyClick(viewer, Qt::Key_Left);
    QTest::keyClick(viewer, Qt::Key_Left);
    QCOMPARE(counter->text(), u"1 / 3"_s);
    // On the first picture Previous is disabled, just as Next is on the last.
    QVERIFY(!previous->isEnabled());
    next->click();
    QCOMPARE(counter->text(), u"2 / 3"_s);
    // The pages slide; the new one ends where the window is, the old one gone.
    auto *page = viewer->findChild<QWidget *>(u"treatmentViewerPage"_s);
    // Once the slide ends, the page fills the viewer's rect at the origin.
    QTRY_COMPARE(page->pos(), QPoint(0, 0));
    QTRY_COMPARE(page->geometry(), viewer->rect());
    // A sideways drag over the fitted picture turns the page; a mostly vertical one does not.
    const QPoint middle = page->rect().center();
    QTest::mousePress(page, Qt::LeftButton, {}, middle);
    // A drag 120 px left with a 10 px drift turns to the next page.
    QTest::mouseRelease(page, Qt::LeftButton, {}, middle + QPoint(-120, 10));
    QCOMPARE(counter->text(), u"3 / 3"_s);
    QTest::mousePress(page, Qt::LeftButton, {}, middle);
    // 80 px across and 120 px down is mostly vertical, so the page stays.
    QTest::mouseRelease(page, Qt::LeftButton, {}, middle + QPoint(80, 120));
    QCOMPARE(counter->text(), u"3 / 3"_s);
    QTest::mousePress(page, Qt::LeftButton, {}, middle);
    // A drag 120 px right goes back a page.
    QTest::mouseRelease(page, Qt::LeftButton, {}, middle + QPoint(120, 0));
    QCOMPARE(counter->text(), u"2 / 3"_s);
    QTRY_COMPARE(page->pos(), QPoint(0, 0));
    QPointer<QWidget> open(viewer);
    // Escape closes the viewer, which deletes it.
    QTest::keyClick(viewer, Qt::Key_Escape);
    QTRY_VERIFY(!open);
}

void TestTreatmentPages::viewerTaskEnds_data()
{
    QTest::addColumn<bool>("closeViewer");
    // The viewer either closes on its own or loses its parent page through deletion.
    QTest::newRow("viewer closed") << true;
    QTest::newRow("page gone") << false;
}

// The wait for the viewer ends when it goes, however it goes: a wait that never ended kept its
// coroutine frame for ever.
void TestTreatmentPages::viewerTaskEnds()
{
    QFETCH(bool, closeViewer);
    QTemporaryDir dir;
    // The window owns the page, and the viewer is looked up under the window.
    auto window = std::make_unique<QWidget>();
    window->resize(480, 360);
    auto *page = new QWidget(window.get());
    window->show();
    // The task is pending while the viewer is open.
    QCoro::Task<> shown = showTreatmentImagesViewer(page, 0, imageFiles(dir, 1), S(false));
    auto *viewer = window->findChild<QWidget *>(u"treatmentImagesViewer"_s);
    QVERIFY(viewer);
    QVERIFY(!shown.isReady());
    if (closeViewer)
        viewer->close();
    else
        delete page;
    // Both ways of ending must complete the task.
    QTRY_VERIFY(shown.isReady());
}

// Widgets need a QApplication, which QTEST_MAIN creates when QtWidgets is included.
QTEST_MAIN(TestTreatmentPages)
#include "tst_treatment_pages.moc"
