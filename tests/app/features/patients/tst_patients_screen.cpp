/*
 * Tests the patients screen through PatientsHarness, which opens it in a window against a scripted
 * server. Each test scripts replies with serve, on or once, then opens the screen. It drives
 * widgets found by object name and checks the requests sent and the screen's filters() and
 * patients(). It also checks the cards, the LoadStatus state and flashes. Tests that wait for a
 * reload spy on loadFinished and arm the spy before the click that starts the load. Data-driven
 * tests pair a _data method, whose columns the test fetches, with the test of the same name.
 */
#include "patients_harness.h"

#include "core/api/api_exception.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/state_blocks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

// An entry of a card's menu, the menu opened as a click on its button opens it.
QAction *menuAction(QWidget *card, const QString &name)
{
    // The card's menu button and menu names are fixed here, so tests pass only the action's object
    // name.
    return cardMenuAction(card, u"patientMenuButton"_s, u"patientMenu"_s, name);
}

// Labels of the screen's visible removable chips, in findChildren order. Chips of other kinds and
// hidden ones are left out.
QStringList chipLabels(QWidget *screen)
{
    QStringList labels;
    for (AppChip *chip : screen->findChildren<AppChip *>()) {
        if (chip->kind() == AppChip::Kind::Removable && chip->isVisible())
            labels.append(chip->text());
    }
    return labels;
}

} // namespace

class TestPatientsScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstVisitQuery();
    void searchIsSentOnEnterOnly();
    void sortKeyForcesOrder_data();
    void sortKeyForcesOrder();
    void chipsAndTheirRemoval();
    void vanishedTreatmentTypeChip();
    void dialogResetAndDateClear();
    void phoneButtonsAndLinks_data();
    void phoneButtonsAndLinks();
    void unpaidWarning_data();
    void unpaidWarning();
    void deletionRunsUnderProgressAndReloads();
    void cardMenuOpensAtItsButton_data();
    void cardMenuOpensAtItsButton();
    void emptyListShowsPeople();
    void themeSwitchRedrawsIconsAndSearchButtonsAreNamed();
    void failedReloadKeepsListOrShowsPanel();
    void olderLoadFinishingLaterIsDropped();
    void offlineListFromCacheAndDeleteRefused();
};

// The first open sends exactly one list request. lastQuery is compared as an ordered list, so the
// parameter order (search, sort, order, per_page) is checked as well as the values. The clinic
// header comes from the harness session.
void TestPatientsScreen::firstVisitQuery()
{
    PatientsHarness h;
    h.serve({patientJson(1, u"A"_s)});
    QVERIFY(h.open());
    QCOMPARE(h.server.requestCount(), 1);
    const QList<std::pair<QString, QString>> expected = {{u"search"_s, u""_s},
                                                         {u"sort"_s, u"created_at"_s},
                                                         {u"order"_s, u"desc"_s},
                                                         {u"per_page"_s, u"50"_s}};
    QCOMPARE(h.lastQuery(), expected);
    QCOMPARE(h.server.lastRequest().header("x-clinic-id"), QByteArray("3"));
    QCOMPARE(h.cards().size(), 1);
    QCOMPARE(h.screen->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);
}

void TestPatientsScreen::searchIsSentOnEnterOnly()
{
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());
    auto *search = h.screen->findChild<QLineEdit *>(u"patientSearch"_s);
    QVERIFY(search);
    QTest::keyClicks(search, u"  Rana  "_s);
    QTest::qWait(150);
    QCOMPARE(h.server.requestCount(), 1);

    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.requestCount(), 2);
    QCOMPARE(h.server.lastRequest().queryValue(u"search"_s), u"Rana"_s);
    // serve({}) answers every search with no rows, so the screen shows its empty state, not the
    // list.
    QCOMPARE(h.screen->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Empty);

    // The field's clear button ends the search: every patient is asked for again.
    QToolButton *clear = nullptr;
    // The clear button has no object name of its own, so it is found among the field's tool
    // buttons by its action's text.
    for (QToolButton *button : search->findChildren<QToolButton *>()) {
        if (button->defaultAction() && button->defaultAction()->text() == u"Clear search")
            clear = button;
    }
    QVERIFY(clear);
    clear->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(search->text(), QString());
    QCOMPARE(h.server.requestCount(), 3);
    QCOMPARE(h.server.lastRequest().queryValue(u"search"_s), u""_s);
}

// The order column is the order the key forces. For Name, which forces nothing, it is the order
// the test moves away from (desc), and the test expects asc to remain.
void TestPatientsScreen::sortKeyForcesOrder_data()
{
    QTest::addColumn<QString>("labelKey");
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QString>("order");
    QTest::newRow("nearest appointment: ascending")
        << u"Nearest appointment"_s << u"next_appointment"_s << u"asc"_s;
    QTest::newRow("last treatment: descending")
        << u"Last treatment"_s << u"last_treatment"_s << u"desc"_s;
    QTest::newRow("name keeps the order") << u"Name"_s << u"name"_s << u"desc"_s;
}

// Worked cases: for "Last treatment", asc is clicked first and picking the key puts desc back. For
// "Nearest appointment", desc starts checked and the key moves it to asc. For "Name", the clicked
// asc stays.
void TestPatientsScreen::sortKeyForcesOrder()
{
    QFETCH(QString, labelKey);
    QFETCH(QString, sort);
    QFETCH(QString, order);
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());

    // Start from the other order, so that a forced order shows.
    QPointer<ModalDialog> dialog = h.openFilterDialog();
    QVERIFY(dialog);
    auto *asc = dialog->findChild<AppChip *>(u"orderAsc"_s);
    auto *desc = dialog->findChild<AppChip *>(u"orderDesc"_s);
    QVERIFY(desc->isChecked());
    // Desc is the dialog's starting order. For rows expecting desc, switch to asc first, or a
    // forced desc could not be told from no change.
    if (order == u"desc")
        asc->click();
    QVERIFY(pickFromDropdown(dialog->findChild<PageFilterDropdown *>(u"sortDropdown"_s), labelKey));
    QCOMPARE(asc->isChecked(), order == u"asc" ? true : sort == u"name");
    const QString expectedOrder = sort == u"name" ? u"asc"_s : order;

    // The user may still change the order after the key forced one.
    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.lastRequest().queryValue(u"sort"_s), sort);
    QCOMPARE(h.server.lastRequest().queryValue(u"order"_s), expectedOrder);
    // The order is checked both in the request and in the filters the screen kept after applying.
    QCOMPARE(h.screen->filters().order, expectedOrder);
}

void TestPatientsScreen::chipsAndTheirRemoval()
{
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());
    auto *filterButton = h.screen->findChild<QAbstractButton *>(u"filterButton"_s);
    // filtersActive is a dynamic property on the filter button, false while the filters equal the
    // defaults.
    QCOMPARE(filterButton->property("filtersActive").toBool(), false);
    QVERIFY(!h.screen->findChild<QWidget *>(u"activeFilters"_s)->isVisible());

    QPointer<ModalDialog> dialog = h.openFilterDialog();
    dialog->findChild<AppChip *>(u"orderAsc"_s)->click();
    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));

    // Only the order changed: exactly one chip, the sort chip.
    QCOMPARE(chipLabels(h.screen), QStringList{u"Date · A→Z"_s});
    QCOMPARE(filterButton->property("filtersActive").toBool(), true);
    QVERIFY(h.screen->findChild<QWidget *>(u"activeFilters"_s)->isVisible());

    auto *chip = h.screen->findChild<AppChip *>(u"sortFilterChip"_s);
    QVERIFY(chip);
    // Emitting removeRequested stands in for pressing the chip's remove control. Removing the sort
    // chip restores every default, reloads with created_at desc, and leaves no chip.
    Q_EMIT chip->removeRequested();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.screen->filters(), PatientFilters());
    QCOMPARE(h.server.lastRequest().queryValue(u"sort"_s), u"created_at"_s);
    QCOMPARE(h.server.lastRequest().queryValue(u"order"_s), u"desc"_s);
    // Polled, since the chip may leave only after the event loop has run.
    QTRY_VERIFY(h.screen->findChild<AppChip *>(u"sortFilterChip"_s) == nullptr);
    QCOMPARE(filterButton->property("filtersActive").toBool(), false);
}

// Once the session's lookups lose type 7, its chip still shows but falls back to the generic
// "Treatment type" label. The filter itself is not dropped.
void TestPatientsScreen::vanishedTreatmentTypeChip()
{
    PatientsHarness h;
    h.session.types = {treatmentType(7, u"تقويم"_s, u"Orthodontics"_s)};
    h.serve({});
    QVERIFY(h.open());
    QPointer<ModalDialog> dialog = h.openFilterDialog();
    dialog->findChild<AppChip *>(u"genderChip_female"_s)->click();
    QVERIFY(pickFromDropdown(dialog->findChild<PageFilterDropdown *>(u"treatmentTypeDropdown"_s),
                             u"Orthodontics"_s));
    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));
    // gender and treatment_type_id sit between search and sort in the query, and only once they
    // are set.
    const QList<std::pair<QString, QString>> expected = {{u"search"_s, u""_s},
                                                         {u"gender"_s, u"female"_s},
                                                         {u"treatment_type_id"_s, u"7"_s},
                                                         {u"sort"_s, u"created_at"_s},
                                                         {u"order"_s, u"desc"_s},
                                                         {u"per_page"_s, u"50"_s}};
    QCOMPARE(h.lastQuery(), expected);
    QCOMPARE(chipLabels(h.screen), (QStringList{u"Female"_s, u"Orthodontics"_s}));

    // The clinic's lookups no longer hold the type.
    h.session.types.clear();
    h.session.change();
    // session.change() is what makes the screen reread the lookups; clearing the list alone would
    // not show.
    QTRY_COMPARE(chipLabels(h.screen), (QStringList{u"Female"_s, u"Treatment type"_s}));
}

void TestPatientsScreen::dialogResetAndDateClear()
{
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());

    // Apply a gender first, then reset from a changed draft.
    QPointer<ModalDialog> dialog = h.openFilterDialog();
    dialog->findChild<AppChip *>(u"genderChip_male"_s)->click();
    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.screen->filters().gender, u"male"_s);

    dialog = h.openFilterDialog();
    // With no date in the filters, the dialog's clear-date control is hidden.
    QVERIFY(!dialog->findChild<QWidget *>(u"clearFilterDate"_s)->isVisible());
    dialog->findChild<AppChip *>(u"orderAsc"_s)->click();
    // Reset applies the defaults at once and reloads. The draft's asc and the applied male are
    // both gone afterwards.
    dialog->findChild<QAbstractButton *>(u"filterReset"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.screen->filters(), PatientFilters());

    // Cancelling leaves the filters as they were.
    dialog = h.openFilterDialog();
    dialog->findChild<AppChip *>(u"genderChip_female"_s)->click();
    const qsizetype before = h.server.requestCount();
    dialog->findChild<QAbstractButton *>(u"filterCancel"_s)->click();
    // A short wait so a stray request, if one were sent, would be counted.
    QTest::qWait(100);
    QCOMPARE(h.screen->filters(), PatientFilters());
    QCOMPARE(h.server.requestCount(), before);
}

// digits is what the call and WhatsApp links carry; empty means the card offers neither button.
// Only ASCII digits are kept. "+963 944-123 456" gives "963944123456", and "٠٩٤٤ 12" gives "12".
void TestPatientsScreen::phoneButtonsAndLinks_data()
{
    QTest::addColumn<QJsonValue>("phone");
    QTest::addColumn<QString>("digits");
    QTest::newRow("none") << QJsonValue() << QString();
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("empty") << QJsonValue(u""_s) << QString();
    QTest::newRow("no digits") << QJsonValue(u"+ - ()"_s) << QString();
    QTest::newRow("E.164 with blanks and hyphens")
        << QJsonValue(u"+963 944-123 456"_s) << u"963944123456"_s;
    QTest::newRow("Arabic-Indic digits are not dialled") << QJsonValue(u"٠٩٤٤ 12"_s) << u"12"_s;
}

void TestPatientsScreen::phoneButtonsAndLinks()
{
    QFETCH(QJsonValue, phone);
    QFETCH(QString, digits);
    PatientsHarness h;
    QJsonObject row = patientJson(4, u"Omar Said"_s);
    // The "none" row inserts nothing, leaving the row as patientJson(4, name) builds it.
    if (!phone.isUndefined())
        row.insert(u"phone"_s, phone);
    h.serve({row});
    QVERIFY(h.open());
    QCOMPARE(h.cards().size(), 1);
    // A card is shown again for other patients as the list scrolls: a button it does not offer
    // this patient is hidden.
    QWidget *card = h.cards().first();
    // It opens the file on Enter: a button to screen readers, named by the patient.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(card);
    QCOMPARE(face->role(), QAccessible::Button);
    QCOMPARE(face->text(QAccessible::Name), u"Omar Said"_s);
    QVERIFY(
        face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    auto *whatsApp = card->findChild<QAbstractButton *>(u"whatsAppButton"_s);
    auto *call = card->findChild<QAbstractButton *>(u"callButton"_s);
    // A button may be missing or only hidden. isVisibleTo(card) judges it against the card,
    // whatever the window's own visibility.
    QCOMPARE(whatsApp && whatsApp->isVisibleTo(card), !digits.isEmpty());
    QCOMPARE(call && call->isVisibleTo(card), !digits.isEmpty());
    if (digits.isEmpty())
        return;
    QCOMPARE(whatsApp->accessibleName(), u"WhatsApp"_s);
    QCOMPARE(call->accessibleName(), u"Call"_s);
    call->click();
    whatsApp->click();
    // launched holds the opened URLs in click order: the tel link first, then the WhatsApp host, a
    // slash and the digits, e.g. tel:963944123456.
    QTRY_COMPARE(h.launched,
                 (QStringList{u"tel:"_s + digits,
                              QStringLiteral(QUILLARA_WHATSAPP_HOST) + u'/' + digits}));
}

// note is a substring the unpaid note must contain; an empty note means no note label at all. The
// button reads "Delete anyway" only when a note shows.
void TestPatientsScreen::unpaidWarning_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<QJsonValue>("summary");
    QTest::addColumn<QString>("note"); // empty: the plain question
    QTest::addColumn<QString>("button");

    // " USD " is trimmed to USD. 1500 prints without decimals and 2500.5 as 2500.50; the amounts
    // are joined by " + " in English and " و " in Arabic.
    const QJsonArray twoCurrencies = {QJsonObject{{u"currency"_s, u" USD "_s},
                                                  {u"remaining"_s, 1500}},
                                      QJsonObject{{u"currency"_s, u"SYP"_s},
                                                  {u"remaining"_s, 2500.5}}};
    QTest::newRow("two currencies, English")
        << false << QJsonValue(QJsonObject{{u"has_unpaid"_s, true}, {u"totals"_s, twoCurrencies}})
        << u"Note: this patient has unpaid invoices totaling 1500 USD + 2500.50 SYP."_s
        << u"Delete anyway"_s;
    QTest::newRow("two currencies, Arabic")
        << true << QJsonValue(QJsonObject{{u"has_unpaid"_s, true}, {u"totals"_s, twoCurrencies}})
        << u"1500 USD و 2500.50 SYP"_s << u"الحذف على أي حال"_s;
    // A non-object entry ("junk") is skipped, and a numeric string remaining "12.5" is read as
    // 12.50.
    QTest::newRow("remaining as text")
        << false
        << QJsonValue(QJsonObject{{u"has_unpaid"_s, true},
                                  {u"totals"_s,
                                   QJsonArray{u"junk"_s,
                                              QJsonObject{{u"currency"_s, u"usd"_s},
                                                          {u"remaining"_s, u"12.5"_s}}}}})
        << u"Note: this patient has unpaid invoices totaling 12.50 usd."_s << u"Delete anyway"_s;
    QTest::newRow("a half rounds as the money text does")
        << false
        << QJsonValue(QJsonObject{{u"has_unpaid"_s, true},
                                  {u"totals"_s,
                                   QJsonArray{QJsonObject{{u"currency"_s, u"USD"_s},
                                                          {u"remaining"_s, 2.675}}}}})
        << u"totaling 2.68 USD."_s << u"Delete anyway"_s;
    // Each total is dropped here: zero, negative, a blank currency, non-numeric text and "inf".
    // With none left, no note shows and the button is the plain "Delete".
    QTest::newRow("nothing above zero")
        << false
        << QJsonValue(
               QJsonObject{{u"has_unpaid"_s, true},
                           {u"totals"_s,
                            QJsonArray{QJsonObject{{u"currency"_s, u"USD"_s}, {u"remaining"_s, 0}},
                                       QJsonObject{{u"currency"_s, u"SYP"_s}, {u"remaining"_s, -5}},
                                       QJsonObject{{u"currency"_s, u" "_s}, {u"remaining"_s, 10}},
                                       QJsonObject{{u"currency"_s, u"EUR"_s},
                                                   {u"remaining"_s, u"ten"_s}},
                                       QJsonObject{{u"currency"_s, u"EUR"_s},
                                                   {u"remaining"_s, u"inf"_s}}}}})
        << QString() << u"Delete"_s;
    const QJsonArray one = {QJsonObject{{u"currency"_s, u"USD"_s}, {u"remaining"_s, 10}}};
    // has_unpaid counts only as a JSON boolean. The string "true" and the number 1 both give the
    // plain dialog.
    QTest::newRow("has_unpaid as text")
        << false << QJsonValue(QJsonObject{{u"has_unpaid"_s, u"true"_s}, {u"totals"_s, one}})
        << QString() << u"Delete"_s;
    QTest::newRow("has_unpaid as 1")
        << false << QJsonValue(QJsonObject{{u"has_unpaid"_s, 1}, {u"totals"_s, one}}) << QString()
        << u"Delete"_s;
    QTest::newRow("reply not a map")
        << false << QJsonValue(QJsonArray{1, 2}) << QString() << u"Delete"_s;
    QTest::newRow("summary fails") << false << QJsonValue() << QString() << u"Delete"_s;
}

void TestPatientsScreen::unpaidWarning()
{
    QFETCH(bool, arabic);
    QFETCH(QJsonValue, summary);
    QFETCH(QString, note);
    QFETCH(QString, button);
    PatientsHarness h;
    h.session.arabic = arabic;
    h.serve({patientJson(9, u"A"_s)});
    // A defined summary is sent inside a "data" envelope. An undefined one makes the summary
    // request fail with 500, the "summary fails" row.
    h.server.on("GET",
                u"/patients/9/unpaid-summary"_s,
                summary.isUndefined()
                    ? ScriptedReply::json(500, QJsonObject{{u"message"_s, u"x"_s}})
                    : ScriptedReply::json(200, QJsonObject{{u"data"_s, summary}}));
    QVERIFY(h.open());
    menuAction(h.cards().first(), u"deletePatientAction"_s)->trigger();
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"deletePatientDialog"_s);
    QVERIFY(dialog);
    auto *noteLabel = dialog->findChild<ParagraphLabel *>(u"unpaidNote"_s);
    QCOMPARE(noteLabel != nullptr, !note.isEmpty());
    if (noteLabel)
        QVERIFY2(noteLabel->text().contains(note), qPrintable(noteLabel->text()));
    auto *confirm = dialog->findChild<QAbstractButton *>(u"deletePatientConfirm"_s);
    QCOMPARE(confirm->text(), button);

    // A dismissal deletes nothing.
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The dialog may already be deleted, which QPointer shows as null, or merely finished.
    QTRY_VERIFY(dialog.isNull() || dialog->isFinished());
    QTest::qWait(100);
    // No DELETE may appear among all recorded requests.
    for (const RecordedRequest &request : h.server.requests())
        QVERIFY(request.method != "DELETE");
}

void TestPatientsScreen::cardMenuOpensAtItsButton_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic") << true;
}

void TestPatientsScreen::cardMenuOpensAtItsButton()
{
    QFETCH(bool, arabic);
    PatientsHarness h;
    h.session.arabic = arabic;
    h.serve({patientJson(9, u"A"_s)});
    QVERIFY(h.open());
    auto *more = h.cards().first()->findChild<QToolButton *>(u"patientMenuButton"_s);
    QAction *remove = menuAction(h.cards().first(), u"deletePatientAction"_s);
    QVERIFY(remove);
    // The menu is the action's parent, so it is reached through the action rather than searched
    // for.
    auto *menu = qobject_cast<QMenu *>(remove->parent());
    QTRY_VERIFY(menu->isVisible());

    // Below the button, its end edge on the button's end edge (the left one in Arabic).
    const QRect button(more->mapToGlobal(QPoint(0, 0)), more->size());
    const QRect box = menu->geometry();
    // QRect::bottom() is top + height − 1, so the pixel row just below the button is bottom() + 1.
    // The menu's top may sit up to 6 px from it.
    QVERIFY2(qAbs(box.top() - (button.bottom() + 1)) <= 6, qPrintable(QString::number(box.top())));
    if (arabic)
        QCOMPARE(box.left(), button.left());
    else
        QCOMPARE(box.right(), button.right());

    // "Delete" is red in its label, not only in its icon; "Edit" has no red at all.
    const QImage picture = menu->grab().toImage();
    // The label only: the row without its first 44 pixels on the icon's side.
    const auto redIn = [&](QAction *action) {
        // Skips 44 px on the icon's side, the right in Arabic, so an icon's red cannot count for
        // its label.
        QRect row = menu->actionGeometry(action);
        if (arabic)
            row.setRight(row.right() - 44);
        else
            row.setLeft(row.left() + 44);
        int red = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = row.left(); x <= row.right(); ++x) {
                // Widget coordinates are scaled to the grabbed image, whose size can differ by the
                // device pixel ratio: at ratio 2, widget x 10 reads pixel 20.
                const QColor c = picture.pixelColor(x * picture.width() / menu->width(),
                                                    y * picture.height() / menu->height());
                // A pixel counts as red when red > 150 and both green and blue are < 110. The bool
                // adds 0 or 1.
                red += c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        }
        return red;
    };
    QAction *edit = menu->findChild<QAction *>(u"editPatientAction"_s);
    QCOMPARE(redIn(edit), 0);
    // Delete must show more than 20 red pixels, Edit none.
    QVERIFY2(redIn(remove) > 20, qPrintable(QString::number(redIn(remove))));
    menu->close();
}

void TestPatientsScreen::themeSwitchRedrawsIconsAndSearchButtonsAreNamed()
{
    PatientsHarness h;
    h.serve({patientJson(9, u"A"_s)});
    QVERIFY(h.open());
    auto *search = h.screen->findChild<QLineEdit *>(u"patientSearch"_s);
    search->setText(u"x"_s); // the clear button shows
    QStringList names;
    for (QToolButton *button : search->findChildren<QToolButton *>()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        names.append(face ? face->text(QAccessible::Name) : QString());
    }
    names.sort();
    QCOMPARE(names, (QStringList{u"Clear search"_s, u"Search"_s}));

    const auto moreIcon = [&h] {
        auto *more = h.cards().first()->findChild<QToolButton *>(u"patientMenuButton"_s);
        // The menu button's icon is rendered at 22×22 under each theme. Equal images would mean
        // the card kept the light theme's drawing.
        return more->icon().pixmap(22, 22).toImage();
    };
    const QImage light = moreIcon();
    AppTheme::apply(ThemeMode::Dark);
    const QImage dark = moreIcon();
    // Light is put back before the check, so a failure does not leave the dark theme on.
    AppTheme::apply(ThemeMode::Light);
    QVERIFY2(light != dark, "the card icons kept the light theme's colours");
}

void TestPatientsScreen::emptyListShowsPeople()
{
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());
    auto *status = h.screen->findChild<LoadStatus *>();
    QCOMPARE(status->shown(), LoadStatus::Shown::Empty);
    // An empty list shows the People icon in its empty state.
    QCOMPARE(status->emptyState()->icon(), AppIconKind::People);
}

void TestPatientsScreen::deletionRunsUnderProgressAndReloads()
{
    PatientsHarness h;
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200, page({patientJson(9, u"A"_s), patientJson(10, u"B"_s)})));
    // has_unpaid false gives the plain dialog. The DELETE reply waits 300 ms so the progress
    // dialog is up long enough to test Escape on it.
    h.server.on("GET",
                u"/patients/9/unpaid-summary"_s,
                ScriptedReply::json(200, QJsonObject{{u"has_unpaid"_s, false}}));
    h.server.on("DELETE",
                u"/patients/9"_s,
                ScriptedReply::json(200, QJsonObject{{u"message"_s, u"ok"_s}}).after(300ms));
    QVERIFY(h.open());
    menuAction(h.cards().first(), u"deletePatientAction"_s)->trigger();
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"deletePatientDialog"_s);
    // The list script changes only after the delete dialog has opened, so the reload after
    // deletion returns patient 10 alone.
    h.serve({patientJson(10, u"B"_s)});
    dialog->findChild<QAbstractButton *>(u"deletePatientConfirm"_s)->click();

    QPointer<ModalDialog> progress = waitForModal(h.window.get(), u"progressDialog"_s);
    QVERIFY(progress);
    // The user cannot close it.
    QTest::keyClick(progress, Qt::Key_Escape);
    QVERIFY(!progress->isFinished());
    QTRY_VERIFY_WITH_TIMEOUT(progress.isNull() || progress->isFinished(), 5000);
    QTRY_COMPARE(h.cards().size(), 1);
    QCOMPARE(h.screen->patients().first().id, 10);
    // A deletion bumps the shared refresh version that other screens watch.
    QVERIFY(h.refresh.version() >= 1);
}

void TestPatientsScreen::failedReloadKeepsListOrShowsPanel()
{
    PatientsHarness h;
    h.serve({patientJson(1, u"A"_s)});
    QVERIFY(h.open());
    const QJsonObject failure{{u"message"_s, u"Server exploded"_s}};
    h.server.on("GET", u"/patients"_s, ScriptedReply::json(500, failure));

    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    // bump() causes a reload without the loading state. Its failure keeps the shown card, and the
    // server's message shows as a flash.
    h.refresh.bump(); // a write elsewhere: silent reload
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.cards().size(), 1);
    auto *status = h.screen->findChild<LoadStatus *>();
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);
    AppFlash *flash = AppFlash::current(h.window.get());
    QVERIFY(flash);
    QCOMPARE(flash->message(), u"Server exploded"_s);

    // The same failure with nothing on the list: the error panel with its retry.
    PatientsHarness empty;
    empty.server.on("GET", u"/patients"_s, ScriptedReply::json(500, failure));
    QVERIFY(empty.open());
    auto *emptyStatus = empty.screen->findChild<LoadStatus *>();
    QCOMPARE(emptyStatus->shown(), LoadStatus::Shown::Error);
    QCOMPARE(AppFlash::current(empty.window.get()), nullptr);
    empty.server.on("GET", u"/patients"_s, ScriptedReply::json(200, page({patientJson(2, u"B"_s)})));
    QSignalSpy retried(empty.screen, &PatientsScreen::loadFinished);
    // Retry is the panel's signal; after re-scripting a 200, it reloads and shows content.
    Q_EMIT emptyStatus->retry();
    QVERIFY(retried.wait(5000));
    QCOMPARE(emptyStatus->shown(), LoadStatus::Shown::Content);
}

void TestPatientsScreen::olderLoadFinishingLaterIsDropped()
{
    PatientsHarness h;
    h.serve({});
    QVERIFY(h.open());
    // The silent reload is slow; the search typed meanwhile answers first.
    h.server.once("GET",
                  u"/patients"_s,
                  ScriptedReply::json(200, page({patientJson(1, u"Old row"_s)})).after(600ms));
    h.serve({patientJson(2, u"Rana"_s)});
    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    h.refresh.bump();
    // Two requests, the open and the reload, ensure the slow reload is in flight before the search
    // is sent.
    QVERIFY(h.server.waitForRequests(2));
    auto *search = h.screen->findChild<QLineEdit *>(u"patientSearch"_s);
    search->setText(u"Rana"_s);
    QTest::keyClick(search, Qt::Key_Return);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.screen->patients().first().name, u"Rana"_s);
    // 900 ms is past the 600 ms delay, so the old reply has arrived by now. It must neither
    // replace the list nor emit a second loadFinished.
    QTest::qWait(900);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(h.screen->patients().size(), 1);
    QCOMPARE(h.screen->patients().first().name, u"Rana"_s);
}

void TestPatientsScreen::offlineListFromCacheAndDeleteRefused()
{
    PatientsHarness h;
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200, page({patientJson(5, u"Cached"_s, u"+963944"_s)})));
    QVERIFY(h.open());
    // With the script cleared and the session offline, the refresh can only come from the cache,
    // which holds patient 5 from the online open.
    h.server.clearScript();
    h.online = false;
    h.offline->markOffline();

    QSignalSpy loaded(h.screen, &PatientsScreen::loadFinished);
    h.screen->findChild<QAbstractButton *>(u"refreshButton"_s)->click();
    QTRY_COMPARE(loaded.count(), 1);
    QCOMPARE(h.cards().size(), 1);
    QCOMPARE(h.screen->patients().first().name, u"Cached"_s);

    const qsizetype before = h.server.requestCount();
    menuAction(h.cards().first(), u"deletePatientAction"_s)->trigger();
    QPointer<ModalDialog> dialog = waitForModal(h.window.get(), u"deletePatientDialog"_s);
    // Confirming offline is refused with the offline flash. No request is sent, any progress
    // dialog closes, and the refresh version stays 0.
    dialog->findChild<QAbstractButton *>(u"deletePatientConfirm"_s)->click();
    QTRY_VERIFY(AppFlash::current(h.window.get()) != nullptr);
    QCOMPARE(AppFlash::current(h.window.get())->message(), ApiText::offlineWrite.toString());
    QCOMPARE(AppFlash::current(h.window.get())->kind(), FlashKind::Offline);
    QTRY_VERIFY(h.window->findChild<ModalDialog *>(u"progressDialog"_s) == nullptr
                || h.window->findChild<ModalDialog *>(u"progressDialog"_s)->isFinished());
    // The refusal is followed by one more load, which again shows the cached card.
    QTRY_COMPARE(loaded.count(), 2);
    QCOMPARE(h.cards().size(), 1);
    QCOMPARE(h.server.requestCount(), before);
    QCOMPARE(h.refresh.version(), 0);
}

QTEST_MAIN(TestPatientsScreen)
#include "tst_patients_screen.moc"
