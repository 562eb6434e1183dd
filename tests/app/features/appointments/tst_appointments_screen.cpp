// The appointments page and the appointment form against the loopback server: what they ask
// for, what they list, and how their actions end.

#include "appointments_harness.h"

#include "core/l10n/ascii_digits.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/state_blocks.h"
#include "features/appointments/appointment_rows.h"
#include "features/common/choice_field.h"

#include "menu_checks.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// An entry of a card's menu, the menu opened as a click on its button opens it.
QAction *menuAction(QWidget *card, const QString &name)
{
    // The button and menu object names used by the appointment cards.
    return cardMenuAction(card, u"appointmentMenuButton"_s, u"appointmentMenu"_s, name);
}

// Finished progress dialogs may still be children of the window, so each is asked whether it has
// finished instead of only looking for one.
bool progressOpen(QWidget *window)
{
    for (ModalDialog *dialog : window->findChildren<ModalDialog *>(u"progressDialog"_s)) {
        if (!dialog->isFinished())
            return true;
    }
    return false;
}

// Read once when the program starts. Days near midnight may therefore differ from the page's own
// today.
const QDate today = QDate::currentDate();

} // namespace

class TestAppointmentsScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLoadAsksForTheMonthWindow();
    void arabicShowsOneShapeOfDigits();
    void tappingADayListsIt_data();
    void tappingADayListsIt();
    void keyboardMovesTheSelectedDay_data();
    void keyboardMovesTheSelectedDay();
    void rangeAndFilterDialog();
    void filterDateMovesTheGridToItsDay();
    void failedLoadShowsPanelOrKeepsTheList();
    void busyMonthMakesOnlyTheRowsInView();
    void olderLoadFinishingLaterIsDropped();
    void deleteRunsUnderProgressAndReloads();
    void progressClosesWhenThePageGoesDuringADelete();
    void cardMenuOpensAtItsButton_data();
    void cardMenuOpensAtItsButton();
    void addAndEditLeadToTheForm();
    void formBooksAndGoesToTheList();
    void savedBookingsDayIsShownOnce();
    void formRefusesThePastAndKeepsInputOnFailure();
    void unansweredSaveLeavesAndBooksOnce();
    void formShowsAPatientBeyondTheFirstHundred();
};

void TestAppointmentsScreen::firstLoadAsksForTheMonthWindow()
{
    AppointmentsHarness h;
    // The fourth row is on another day of the same month: yesterday, or tomorrow on the 1st. It is
    // served but must not be listed.
    h.serve({appointmentJson(1, today, u"09:30"_s, u"Rana Haddad"_s),
             appointmentJson(2, today, u"11:00"_s, u"Samer"_s, u"cancelled"_s),
             appointmentJson(3, today, u"12:00"_s, u"Lina"_s, u"rescheduled"_s),
             appointmentJson(4, today.addDays(today.day() == 1 ? 1 : -1), u"10:00"_s, u"Hiba"_s)});
    QVERIFY(h.open());
    const QDate first(today.year(), today.month(), 1);
    // The window covers the month plus a week on each side. For March: from 22 February, which is
    // 1 March minus 7 days, to 7 April, which is 1 April plus 6 days. The query is compared as an
    // ordered list, so parameter order matters.
    const QList<std::pair<QString, QString>>
        expected{{u"from"_s, WireFormat::date(first.addDays(-7))},
                 {u"to"_s, WireFormat::date(first.addMonths(1).addDays(6))},
                 {u"order"_s, u"asc"_s}};
    QCOMPARE(h.server.lastRequest().query, expected);

    // Today's three are listed, the cancelled one with its red badge; the grid counts two.
    QCOMPARE(h.cards().size(), 3);
    QStringList statuses;
    for (QWidget *card : h.cards())
        statuses.append(qobject_cast<AppointmentCardRow *>(card)->statusKey());
    // Cards are in time order: 09:30, 11:00 and 12:00.
    QCOMPARE(statuses, (QStringList{u"scheduled"_s, u"cancelled"_s, u"rescheduled"_s}));
    // The grid's count for today leaves out the cancelled appointment, so it is 2 of 3.
    QCOMPARE(h.screen->state().countOn(today), 2);
    QWidget *grid = h.shownGrid();
    QVERIFY(grid);

    // Beside the list on a wide window, above it on a narrow one (the list's first row, scrolling
    // with it); the title toggles it.
    auto *gridColumn = h.screen->findChild<QWidget *>(u"gridScroll"_s);
    QVERIFY(gridColumn->isVisible() && gridColumn->isAncestorOf(grid));
    auto *list = h.screen->findChild<RecycledList *>(u"listScroll"_s);
    // Narrowed to 700 pixels, the side column hides and the grid becomes the list's row 0.
    h.window->resize(700, 860);
    QTRY_VERIFY(!gridColumn->isVisible());
    QTRY_VERIFY(h.shownGrid());
    QVERIFY(list->isAncestorOf(h.shownGrid()));
    QCOMPARE(list->rowOf(h.shownGrid()), 0);
    h.screen->findChild<QAbstractButton *>(u"monthTitleButton"_s)->click();
    QVERIFY(!h.shownGrid());
    // Made wide again, the grid stays hidden: being hidden from the title outlives the layout
    // change.
    h.window->resize(1200, 860);
    QTest::qWait(50);
    QVERIFY(!gridColumn->isVisible());
    h.screen->findChild<QAbstractButton *>(u"monthTitleButton"_s)->click();
    QTRY_VERIFY(gridColumn->isVisible());
    // The same grid widget is reused, not rebuilt, when it comes back beside the list.
    QCOMPARE(h.shownGrid(), grid);
    QCOMPARE(h.cards().size(), 3);
}

void TestAppointmentsScreen::arabicShowsOneShapeOfDigits()
{
    AppointmentsHarness h;
    h.session.arabic = true;
    h.serve({appointmentJson(1, today, u"09:30"_s, u"Rana Haddad"_s)});
    QVERIFY(h.open());
    // The year in ASCII digits; the title must end with it even in Arabic.
    const QString year = QString::number(today.year());
    QStringList shown;
    const auto *title = h.screen->findChild<QAbstractButton *>(u"monthTitleButton"_s);
    QVERIFY2(title->text().endsWith(year), qPrintable(title->text()));
    shown << title->text();
    // Accessible names count too, since a screen reader speaks them.
    for (const auto *button : h.screen->findChildren<QAbstractButton *>())
        shown << button->accessibleName();
    const auto headers = h.screen->findChildren<QLabel *>(u"appointmentDateHeader"_s);
    QVERIFY(!headers.isEmpty());
    for (const auto *header : headers)
        shown << header->text();

    // An empty, wrapped patient reply is enough for the form to open.
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200, QJsonObject{{u"data"_s, QJsonArray{}}}));
    AppointmentFormArgs args;
    args.date = WireFormat::date(today.addDays(1));
    args.time = u"16:30"_s;
    QVERIFY(h.openForm(args));
    const QString time = h.form->findChild<AppField *>(u"timeField"_s)->text();
    // 16:30 is shown in the 12-hour form, starting "4:30".
    QVERIFY2(time.startsWith(u"4:30"_s), qPrintable(time));
    shown << time << h.form->findChild<AppField *>(u"dateField"_s)->text();
    for (const QString &text : shown)
        QVERIFY2(!hasArabicScriptDigits(text), qPrintable(text));
}

void TestAppointmentsScreen::tappingADayListsIt_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::newRow("English") << false;
    QTest::newRow("Arabic, mirrored") << true;
}

void TestAppointmentsScreen::tappingADayListsIt()
{
    QFETCH(bool, arabic);
    AppointmentsHarness h;
    h.session.arabic = arabic;
    const QDate first(today.year(), today.month(), 1);
    // Another day of this month: the 10th, or the 12th when today is the 10th, so it is never
    // today.
    const QDate other = first.addDays(today.day() == 10 ? 11 : 9);
    h.serve({appointmentJson(1, today, u"09:30"_s, u"A"_s),
             appointmentJson(2, other, u"10:00"_s, u"B"_s)});
    QVERIFY(h.open());
    // The month range lists both days before the tap narrows them down.
    QVERIFY(pickFromDropdown(h.screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s),
                             arabic ? u"شهر"_s : u"Month"_s));
    QCOMPARE(h.cards().size(), 2);

    // The cell of `other`, where the grid draws it: the week's first day at the line's start.
    QWidget *grid = h.shownGrid();
    // In Arabic the week starts on Saturday, in English on Sunday. The leading cells before the
    // 1st depend on that.
    const auto cells = MonthGridLayout::of(first, arabic ? Qt::Saturday : Qt::Sunday);
    const int index = cells.leading + other.day() - 1;
    // Worked example: with 3 leading cells and the 10th, index is 12. That is column 5 and row 1,
    // so x = 5.5 × width / 7, and y = 30 + 52 + 24 = 106 pixels. In Arabic x is mirrored from the
    // right.
    const qreal column = (index % 7 + 0.5) * grid->width() / 7;
    const QPoint centre(int(arabic ? grid->width() - column : column), 30 + (index / 7) * 52 + 24);
    const qsizetype requests = h.server.requestCount();
    // A tap selects the day and switches to the day range. The cards are filtered without a new
    // request.
    QTest::mouseClick(grid, Qt::LeftButton, {}, centre);
    QCOMPARE(h.screen->state().selectedDay, other);
    QCOMPARE(h.screen->state().range, RangeFilter::day);
    QCOMPARE(h.cards().size(), 1);
    QCOMPARE(h.cards().first()->property("appointmentId").toLongLong(), 2);
    QCOMPARE(h.server.requestCount(), requests);
}

void TestAppointmentsScreen::keyboardMovesTheSelectedDay_data()
{
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<int>("forwardKey");
    QTest::newRow("English: right is the next day") << false << int(Qt::Key_Right);
    QTest::newRow("Arabic: left is the next day") << true << int(Qt::Key_Left);
}

void TestAppointmentsScreen::keyboardMovesTheSelectedDay()
{
    QFETCH(bool, arabic);
    QFETCH(int, forwardKey);
    AppointmentsHarness h;
    h.session.arabic = arabic;
    h.serve({});
    QVERIFY(h.open());
    QWidget *grid = h.shownGrid();
    // Keys go to the widget with focus, so the grid is given it first.
    grid->setFocus();
    const QDate start = h.screen->state().selectedDay;
    // A screen reader meets every day of the month, the selected one with the focus.
    QAccessibleInterface *days = QAccessible::queryAccessibleInterface(grid);
    // One accessible child per day of the month, with the selected day at index day − 1.
    QCOMPARE(days->childCount(), start.daysInMonth());
    QTRY_VERIFY(days->focusChild());
    QCOMPARE(days->indexOfChild(days->focusChild()), start.day() - 1);
    QVERIFY(days->focusChild()->state().selected);
    // The name ends in the day's count, ": 0" here, as the reply is empty.
    QVERIFY2(days->focusChild()->text(QAccessible::Name).endsWith(u": 0"_s),
             qPrintable(days->focusChild()->text(QAccessible::Name)));

    // Within the month: no new request.
    const qsizetype requests = h.server.requestCount();
    // On the last day of the month the backward key is pressed instead, so the move stays inside
    // the month and needs no load.
    const int back = forwardKey == Qt::Key_Right ? Qt::Key_Left : Qt::Key_Right;
    QTest::keyClick(grid, start.day() == start.daysInMonth() ? Qt::Key(back) : Qt::Key(forwardKey));
    QCOMPARE(qAbs(h.screen->state().selectedDay.daysTo(start)), 1);
    QCOMPARE(h.screen->state().range, RangeFilter::day);
    QCOMPARE(days->indexOfChild(days->focusChild()), h.screen->state().selectedDay.day() - 1);
    // And chooses a day by pressing it.
    days->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(h.screen->state().selectedDay, QDate(start.year(), start.month(), 1));
    // A short wait lets any stray request reach the server before the count is checked.
    QTest::qWait(50);
    QCOMPARE(h.server.requestCount(), requests);

    // Page Down: the next month, loaded, with the keyboard back on the grid.
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    // Page Down shows the next month and loads its window, from the 1st minus 7 days.
    QTest::keyClick(grid, Qt::Key_PageDown);
    QVERIFY(loaded.wait(5000));
    const QDate next = QDate(start.year(), start.month(), 1).addMonths(1);
    QCOMPARE(h.screen->state().shownMonth, next);
    QCOMPARE(h.server.lastRequest().queryValue(u"from"_s), WireFormat::date(next.addDays(-7)));
    // Polled, since focus may come back only after the reload has rebuilt the page.
    QTRY_VERIFY(grid->hasFocus());
}

void TestAppointmentsScreen::rangeAndFilterDialog()
{
    AppointmentsHarness h;
    // A single type, id 7, so the type filter can be checked in the query.
    h.session.types = {LookupItem{7, u"حشوة"_s, u"Filling"_s, u"adult"_s}};
    const QDate first(today.year(), today.month(), 1);
    h.serve({appointmentJson(1, first, u"09:30"_s, u"A"_s),
             appointmentJson(2, first.addDays(20), u"10:00"_s, u"B"_s)});
    QVERIFY(h.open());

    // The month range lists the whole month without asking the server again.
    const qsizetype requests = h.server.requestCount();
    QVERIFY(pickFromDropdown(h.screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s),
                             u"Month"_s));
    QCOMPARE(h.cards().size(), 2);
    QCOMPARE(h.server.requestCount(), requests);

    auto *filterButton = h.screen->findChild<QAbstractButton *>(u"filterButton"_s);
    // The button's "filtersActive" property marks whether any filter beyond the range is set.
    QCOMPARE(filterButton->property("filtersActive").toBool(), false);
    // A screen reader tells the range drop-down from the filter button.
    const auto nameOf = [](QWidget *w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    auto *rangeBox = h.screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s);
    QVERIFY2(nameOf(rangeBox) != nameOf(filterButton), qPrintable(nameOf(filterButton)));
    // The range drop-down is named by its current choice, "Filter: Month".
    QCOMPARE(nameOf(rangeBox), u"Filter: Month"_s);
    QPointer<ModalDialog> dialog = h.openFilterDialog();
    QVERIFY(dialog);
    // The button that clears the date is hidden while no date is chosen.
    QVERIFY(!dialog->findChild<QWidget *>(u"clearFilterDate"_s)->isVisible());
    QVERIFY(pickFromDropdown(dialog->findChild<PageFilterDropdown *>(u"typeFilterDropdown"_s),
                             u"Filling"_s));
    dialog->findChild<AppChip *>(u"orderDesc"_s)->click();
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    // Only Apply sends the type and order to the server. Picking them in the dialog sends nothing.
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.lastRequest().queryValue(u"treatment_type_id"_s), u"7"_s);
    QCOMPARE(h.server.lastRequest().queryValue(u"order"_s), u"desc"_s);
    QCOMPARE(filterButton->property("filtersActive").toBool(), true);

    // Clearing in the dialog drops every filter and keeps the range.
    dialog = h.openFilterDialog();
    // The dialog opens again with the last applied choices.
    QCOMPARE(dialog->findChild<AppChip *>(u"orderDesc"_s)->isChecked(), true);
    // Clear applies at once and reloads, with no Apply needed.
    dialog->findChild<QAbstractButton *>(u"filterClear"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.lastRequest().queryValue(u"treatment_type_id"_s), std::nullopt);
    QCOMPARE(h.server.lastRequest().queryValue(u"order"_s), u"asc"_s);
    QCOMPARE(h.screen->state().range, RangeFilter::month);

    // Cancel changes nothing and asks for nothing.
    dialog = h.openFilterDialog();
    dialog->findChild<AppChip *>(u"orderDesc"_s)->click();
    const qsizetype before = h.server.requestCount();
    dialog->findChild<QAbstractButton *>(u"filterCancel"_s)->click();
    // A short wait lets a stray request show up before the count is taken.
    QTest::qWait(100);
    QCOMPARE(h.server.requestCount(), before);
    // The descending order clicked before Cancel is not kept.
    QCOMPARE(h.screen->state().order, u"asc"_s);
}

void TestAppointmentsScreen::filterDateMovesTheGridToItsDay()
{
    AppointmentsHarness h;
    h.serve({});
    QVERIFY(h.open());
    QVERIFY(
        pickFromDropdown(h.screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s), u"Week"_s));
    QPointer<ModalDialog> dialog = h.openFilterDialog();
    auto *dateButton = dialog->findChild<QAbstractButton *>(u"filterDateButton"_s);
    dateButton->click();
    // The date picker opens as another modal on top of the filter dialog.
    QTRY_VERIFY(ModalDialog::topmost(h.window.get()) != dialog);
    auto *picker = ModalDialog::topmost(h.window.get())->findChild<DatePickerPanel *>();
    QVERIFY(picker);
    QCOMPARE(picker->selectedDate(), today);
    // The 5th of the month after next, outside the loaded window, so applying must load a new
    // month.
    const QDate chosen = QDate(today.year(), today.month(), 1).addMonths(2).addDays(4);
    picker->setSelectedDate(chosen);
    // A pick is made by emitting activated, which setSelectedDate alone does not stand for.
    Q_EMIT picker->activated(chosen);
    // The dialog's date button shows the picked day as an ISO date.
    QTRY_COMPARE(dateButton->text(), WireFormat::date(chosen));
    QVERIFY(dialog->findChild<QWidget *>(u"clearFilterDate"_s)->isVisible());

    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    dialog->findChild<QAbstractButton *>(u"filterApply"_s)->click();
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.screen->state().selectedDay, chosen);
    QCOMPARE(h.screen->state().shownMonth, QDate(chosen.year(), chosen.month(), 1));
    // A filter date moves the grid to that day's month, selects the day and switches to the day
    // range.
    QCOMPARE(h.screen->state().range, RangeFilter::day);
    QCOMPARE(h.server.lastRequest().queryValue(u"from"_s),
             WireFormat::date(QDate(chosen.year(), chosen.month(), 1).addDays(-7)));
}

void TestAppointmentsScreen::failedLoadShowsPanelOrKeepsTheList()
{
    AppointmentsHarness h;
    h.server.on("GET",
                u"/appointments"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    QVERIFY(h.open());
    // A row of the list: it goes when the rows come.
    QPointer<ErrorState> error = h.screen->findChild<ErrorState *>(u"appointmentListError"_s);
    QVERIFY(error && error->isVisible());
    // The grid stays on show beside the error.
    QVERIFY(h.shownGrid());

    // Retry; then a failed silent reload keeps what is shown and tells it in a flash.
    h.serve({appointmentJson(1, today, u"09:30"_s, u"A"_s)});
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    // The retry comes from the error row's own button.
    error->retryButton()->click();
    QVERIFY(loaded.wait(5000));
    QVERIFY(!error || !error->isVisible());
    QCOMPARE(h.cards().size(), 1);
    h.server.on("GET",
                u"/appointments"_s,
                ScriptedReply::json(500, QJsonObject{{u"message"_s, u"Server error"_s}}));
    h.refresh.bump();
    QVERIFY(loaded.wait(5000));
    // The card from before the failed silent reload is still listed.
    QCOMPARE(h.cards().size(), 1);
    QVERIFY(!error || !error->isVisible());
    QVERIFY(AppFlash::current(h.window.get()));
    QCOMPARE(AppFlash::current(h.window.get())->message(), u"Server error"_s);
}

// A busy month: only the rows in view are made, a reload of the same reply keeps them, Tab
// reaches a card's menu from the grid, and a screen reader reads each card.
void TestAppointmentsScreen::busyMonthMakesOnlyTheRowsInView()
{
    AppointmentsHarness h;
    const QDate first(today.year(), today.month(), 1);
    QJsonArray rows;
    for (int i = 0; i < 600; ++i) {
        // Hours run 8 + (i / 28) % 10: rows 0–27 are at 08:00, 28–55 at 09:00, and so on. Each of
        // the 28 days gets about 21 rows.
        const QString time = QTime(8 + i / 28 % 10, 0).toString(u"HH:mm"_s);
        rows.append(appointmentJson(i + 1, first.addDays(i % 28), time, u"P%1"_s.arg(i)));
    }
    h.serve(rows);
    QVERIFY(h.open());
    QVERIFY(pickFromDropdown(h.screen->findChild<PageFilterDropdown *>(u"rangeDropdown"_s),
                             u"Month"_s));
    auto *list = h.screen->findChild<RecycledList *>(u"listScroll"_s);
    QVERIFY(h.cards().size() < 20);
    // The list counts 600 cards plus one date header for each of the 28 days, though fewer than 20
    // row widgets exist.
    QCOMPARE(list->count(), 600 + 28);
    const QList<QWidget *> made = list->rowWidgets();

    h.refresh.bump();
    QVERIFY(h.waitForLoad());
    // The same reply served again keeps the very same row widgets, compared by pointer.
    QCOMPARE(list->rowWidgets(), made);

    // The last day's last booking at the end.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QVERIFY(h.cards().size() < 20);
    // At the bottom the last row made is the last of the 628, index 627.
    QCOMPARE(list->rowOf(list->rowWidgets().last()), 600 + 28 - 1);

    // Focus and Tab move only within the active window, so the window is activated first.
    QApplication::setActiveWindow(h.window.get());
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    // Back at the top, so the first card, P0 at 08:00 on the 1st, is made.
    list->verticalScrollBar()->setValue(0);
    h.shownGrid()->setFocus(Qt::TabFocusReason);
    // Tab from the grid lands on the first card's menu button, which means the cards between them
    // take no Tab stops.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget *more = QApplication::focusWidget();
    QCOMPARE(more->objectName(), u"appointmentMenuButton"_s);
    QWidget *card = more->parentWidget();
    QCOMPARE(card->objectName(), u"appointmentCard"_s);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(card);
    // The card's accessible name joins the patient and time, ending "08:00 — ".
    QCOMPARE(node->text(QAccessible::Name), u"P0, 08:00 — "_s);
    // A screen reader hears what the card paints, where it paints it, then reaches its button.
    QStringList heard;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        QCOMPARE(node->indexOfChild(child), i);
        // Each child reports a place inside the card, where it is painted.
        QVERIFY(card->rect().contains(card->mapFromGlobal(child->rect().center())));
        heard.append(child->text(QAccessible::Name));
    }
    QCOMPARE(heard.first(3), (QStringList{u"P0"_s, u"P0"_s, u"08:00 — "_s}));
    // The last child is the menu button itself, so the reader reaches it after the painted parts.
    QCOMPARE(node->child(node->childCount() - 1)->object(), more);
}

void TestAppointmentsScreen::olderLoadFinishingLaterIsDropped()
{
    AppointmentsHarness h;
    h.serve({});
    QVERIFY(h.open());
    // The month before answers late, the one after at once: the one asked for last stays.
    h.server.once("GET",
                  u"/appointments"_s,
                  ScriptedReply::json(200,
                                      QJsonArray{appointmentJson(1, today, u"09:00"_s, u"Old"_s)})
                      .after(400ms));
    h.server.once("GET", u"/appointments"_s, ScriptedReply::json(200, QJsonArray{}));
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    h.screen->findChild<QAbstractButton *>(u"previousMonthButton"_s)->click();
    // Two requests in all, the first load and the earlier month's, so the slow one is on its way
    // before the next month is asked for.
    QVERIFY(h.server.waitForRequests(2));
    h.screen->findChild<QAbstractButton *>(u"nextMonthButton"_s)->click();
    QVERIFY(loaded.wait(5000));
    QTest::qWait(600);
    // Only the latest load reports. The late reply, whose row is "Old", arrives within the 600 ms
    // wait and is dropped without a second loadFinished.
    QCOMPARE(loaded.count(), 1);
    QVERIFY(h.screen->state().appointments.isEmpty());
    // The dropped reply does not leave the page looking busy.
    QVERIFY(!h.screen->isLoading());
}

void TestAppointmentsScreen::deleteRunsUnderProgressAndReloads()
{
    AppointmentsHarness h;
    h.serve({appointmentJson(5, today, u"09:30"_s, u"A"_s)});
    h.server.on("DELETE",
                u"/appointments/5"_s,
                ScriptedReply::json(200, QJsonObject{}).after(300ms));
    QVERIFY(h.open());
    QAction *remove = menuAction(h.cards().first(), u"deleteAppointmentAction"_s);
    QVERIFY(remove);
    remove->trigger();
    QPointer<ModalDialog> confirm = waitForModal(h.window.get(), u"confirmDialog"_s);
    QVERIFY(confirm);
    // Served before confirming, so the reload after the delete returns no rows.
    h.serve({});
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    confirm->findChild<QAbstractButton *>(u"dialogConfirm"_s)->click();
    QPointer<ModalDialog> progress = waitForModal(h.window.get(), u"progressDialog"_s);
    QVERIFY(progress);
    // The reload's end is waited for; by then progress must have closed.
    QVERIFY(loaded.wait(5000));
    QVERIFY(!progressOpen(h.window.get()));
    const auto deleted = std::find_if(h.server.requests().cbegin(),
                                      h.server.requests().cend(),
                                      [](const RecordedRequest &r) { return r.method == "DELETE"; });
    QVERIFY(deleted != h.server.requests().cend());
    QCOMPARE(deleted->path, u"/appointments/5"_s);
    QCOMPARE(h.cards().size(), 0);
    QVERIFY(h.screen->findChild<EmptyState *>(u"appointmentListEmpty"_s)->isVisible());
}

void TestAppointmentsScreen::progressClosesWhenThePageGoesDuringADelete()
{
    AppointmentsHarness h;
    h.serve({appointmentJson(5, today, u"09:30"_s, u"A"_s)});
    h.server.on("DELETE",
                u"/appointments/5"_s,
                ScriptedReply::json(200, QJsonObject{}).after(600ms));
    QVERIFY(h.open());
    menuAction(h.cards().first(), u"deleteAppointmentAction"_s)->trigger();
    QPointer<ModalDialog> confirm = waitForModal(h.window.get(), u"confirmDialog"_s);
    confirm->findChild<QAbstractButton *>(u"dialogConfirm"_s)->click();
    QVERIFY(waitForModal(h.window.get(), u"progressDialog"_s));
    // The first load and the DELETE have both reached the server.
    QVERIFY(h.server.waitForRequests(2));

    // A sign-out takes the page away while the request is on its way.
    delete h.screen;
    QTRY_VERIFY(!progressOpen(h.window.get()));
    // 800 ms is longer than the reply's delay, so the answer arrives after the page has gone.
    QTest::qWait(800); // the reply arrives for a page that is gone
    QVERIFY(!progressOpen(h.window.get()));
    // The last request is still the DELETE: no reload was sent for the deleted page.
    QCOMPARE(h.server.lastRequest().method, QByteArray("DELETE"));
}

void TestAppointmentsScreen::cardMenuOpensAtItsButton_data()
{
    // One row per language, each with an "arabic" column.
    MenuChecks::addLanguageRows();
}

void TestAppointmentsScreen::cardMenuOpensAtItsButton()
{
    QFETCH(bool, arabic);
    AppointmentsHarness h;
    h.session.arabic = arabic;
    h.serve({appointmentJson(1, today, u"09:30"_s, u"Rana Haddad"_s)});
    QVERIFY(h.open());
    auto *more = h.cards().first()->findChild<QToolButton *>(u"appointmentMenuButton"_s);
    // The helper returns a description of what was wrong, or an empty string when the menu opened
    // where expected.
    const QString fault = MenuChecks::faultAfterClick(more, MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestAppointmentsScreen::addAndEditLeadToTheForm()
{
    AppointmentsHarness h;
    h.serve({appointmentJson(5, today, u"09:30"_s, u"A"_s)});
    QVERIFY(h.open());
    h.screen->findChild<QAbstractButton *>(u"addAppointmentButton"_s)->click();
    // Adding passes the selected day, today, as the form's date.
    QCOMPARE(h.router->location(), u"/appointments/new?date="_s + WireFormat::date(today));

    // Back at the list before the edit, so that pop below returns to it.
    h.router->go(u"/appointments"_s);
    menuAction(h.cards().first(), u"editAppointmentAction"_s)->trigger();
    QCOMPARE(h.router->location(), u"/appointments/5/edit"_s);
    // The edited appointment is handed to the form as the route's extra value.
    QCOMPARE(h.router->state().extra.value<Appointment>().id, 5);
    // Back from the form: the list is read again.
    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    // Coming back to the list makes the page load again.
    h.router->pop();
    QVERIFY(loaded.wait(5000));
}

void TestAppointmentsScreen::formBooksAndGoesToTheList()
{
    AppointmentsHarness h;
    h.session.types = {LookupItem{1, u"تقويم"_s, u"Orthodontics"_s, u"adult"_s},
                       LookupItem{3, u"أسنان لبنية"_s, u"Milk teeth"_s, u"child"_s}};
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200,
                                    QJsonObject{{u"data"_s,
                                                 QJsonArray{QJsonObject{{u"id"_s, 4},
                                                                        {u"name"_s, u"Lina"_s},
                                                                        {u"age"_s, 9}},
                                                            QJsonObject{{u"id"_s, 6},
                                                                        {u"name"_s, u"Rana"_s},
                                                                        {u"age"_s, 30}}}}}));
    h.server.on("POST", u"/appointments"_s, ScriptedReply::json(201, QJsonObject{{u"id"_s, 40}}));
    const QDate tomorrow = today.addDays(1);
    AppointmentFormArgs args;
    args.patientId = 4;
    args.date = WireFormat::date(tomorrow);
    args.time = u"10:30"_s;
    QVERIFY(h.openForm(args));
    // The form asks for patients 100 at a time.
    QCOMPARE(h.server.lastRequest().queryValue(u"per_page"_s), u"100"_s);

    // The child patient is offered the child types; an adult, the adult ones.
    auto *type = h.form->findChild<ChoiceField *>(u"typeField"_s);
    // Patient 4 is a child of 9, so only the child type is offered.
    QCOMPARE(type->choices().size(), 1);
    QCOMPARE(type->choices().first().second, u"Milk teeth"_s);
    auto *patient = h.form->findChild<ChoiceField *>(u"patientField"_s);
    QCOMPARE(patient->value(), QVariant(qint64(4)));
    patient->comboBox()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, since activated stands for a user choice, so it is
    // emitted by hand to act as one.
    Q_EMIT patient->comboBox()->activated(1);
    // Once chosen, the box is still named by its label; the choice is its value.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(patient->comboBox());
    QCOMPARE(box->role(), QAccessible::ComboBox);
    QCOMPARE(box->text(QAccessible::Name), S(false)(u"patients"));
    QCOMPARE(box->text(QAccessible::Value), patient->comboBox()->currentText());
    // The adult patient now gets only the adult type.
    QCOMPARE(type->choices().first().second, u"Orthodontics"_s);
    type->comboBox()->setCurrentIndex(0);
    Q_EMIT type->comboBox()->activated(0);

    // The router starts at /appointments, so leaving it first lets the check below see the save
    // lead back there.
    h.router->go(u"/appointments/new"_s);
    h.form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    QTRY_COMPARE(h.router->location(), u"/appointments"_s);
    // The list is handed the booked day, so it can show it.
    QCOMPARE(h.router->state().extra.value<BookedDay>().day, tomorrow);
    const RecordedRequest post = h.server.lastRequest();
    QCOMPARE(post.method, QByteArray("POST"));
    const QJsonObject body = QJsonDocument::fromJson(post.body).object();
    // The body sent has the patient chosen last, 6, not the query's 4. It keeps the query's time,
    // and the absent notes are null.
    const QJsonObject expected{{u"patient_id"_s, 6},
                               {u"treatment_type_id"_s, 1},
                               {u"date"_s, WireFormat::date(tomorrow)},
                               {u"time"_s, u"10:30"_s},
                               {u"notes"_s, QJsonValue::Null}};
    QCOMPARE(body, expected);
}

// Back from a saved booking the page shows the booking's day, in its month, even when it kept
// another day from before; the same navigation seen again (the branch shown later) changes
// nothing the user has chosen since.
void TestAppointmentsScreen::savedBookingsDayIsShownOnce()
{
    AppointmentsHarness h;
    // A booking on the 5th of next month, outside the month on show at first.
    const QDate nextMonth = QDate(today.year(), today.month(), 1).addMonths(1);
    const QDate booked = nextMonth.addDays(4);
    h.serve({appointmentJson(1, today, u"09:30"_s, u"A"_s),
             appointmentJson(2, booked, u"10:30"_s, u"B"_s)});
    QVERIFY(h.open());

    QSignalSpy loaded(h.screen, &AppointmentsScreen::loadFinished);
    h.router->go(u"/appointments"_s, QVariant::fromValue(BookedDay::of(booked)));
    // The booked day, its month and the day range are set at once, before the load ends.
    QCOMPARE(h.screen->state().selectedDay, booked);
    QCOMPARE(h.screen->state().shownMonth, nextMonth);
    QCOMPARE(h.screen->state().range, RangeFilter::day);
    QVERIFY(loaded.wait(5000));
    QCOMPARE(h.server.lastRequest().queryValue(u"from"_s), WireFormat::date(nextMonth.addDays(-7)));
    QCOMPARE(h.cards().size(), 1);
    QCOMPARE(h.cards().first()->property("appointmentId").toLongLong(), 2);

    // The same handed value, kept to be shown to the page a second time.
    const QVariant handed = h.router->state().extra;
    h.screen->findChild<QAbstractButton *>(u"nextMonthButton"_s)->click();
    QVERIFY(loaded.wait(5000));
    h.router->go(u"/appointments/new"_s);
    h.router->go(u"/appointments"_s, handed);
    // Handing the same value again leaves the month moved since then alone.
    QCOMPARE(h.screen->state().shownMonth, nextMonth.addMonths(1));

    // A booking of the same day saved again is shown again.
    h.router->go(u"/appointments"_s, QVariant::fromValue(BookedDay::of(booked)));
    // A new BookedDay for the same day is applied again, so instances, not days, are told apart.
    QCOMPARE(h.screen->state().selectedDay, booked);
}

void TestAppointmentsScreen::formRefusesThePastAndKeepsInputOnFailure()
{
    AppointmentsHarness h;
    // No patients come back from the list. The edited appointment's own patient record is still
    // shown.
    h.server.on("GET", u"/patients"_s, ScriptedReply::json(200, QJsonArray{}));
    h.server.on("PUT",
                u"/appointments/9"_s,
                ScriptedReply::json(422, QJsonObject{{u"message"_s, u"The slot is taken."_s}}));
    Appointment edited;
    edited.id = 9;
    // Two days ago, so saving is refused before anything is sent.
    edited.date = WireFormat::date(today.addDays(-2));
    edited.time = u"08:45"_s;
    edited.patient = Patient{21, u"Samer"_s, std::nullopt, 40, std::nullopt};
    AppointmentFormArgs args;
    args.id = 9;
    args.appointment = edited;
    QVERIFY(h.openForm(args));
    auto *patient = h.form->findChild<ChoiceField *>(u"patientField"_s);
    QCOMPARE(patient->comboBox()->currentText(), u"Samer"_s);

    // In the past: refused under the fields, nothing sent.
    const qsizetype requests = h.server.requestCount();
    auto *save = h.form->findChild<GoldButton *>(u"saveButton"_s);
    save->click();
    QTest::qWait(50);
    QCOMPARE(h.server.requestCount(), requests);
    // The refusal is shown under the date field.
    QCOMPARE(h.form->findChild<AppField *>(u"dateField"_s)->errorText(),
             u"Appointments must be in the future"_s);

    // Moved into the future, the server's refusal keeps the input and the page usable.
    edited.date = WireFormat::date(today.addDays(3));
    args.appointment = edited;
    // A fresh form is opened with the new arguments. h.form then points at it.
    QVERIFY(h.openForm(args));
    auto *notes = h.form->findChild<AppField *>(u"notesField"_s);
    notes->setText(u"Call first"_s);
    // Made before the click so a quick failure is not missed.
    QSignalSpy failed(h.form, &AppointmentFormScreen::saveFailed);
    h.form->findChild<QAbstractButton *>(u"saveButton"_s)->click();
    QVERIFY(failed.wait(5000));
    QCOMPARE(h.server.lastRequest().method, QByteArray("PUT"));
    QCOMPARE(QJsonDocument::fromJson(h.server.lastRequest().body).object().value(u"notes"_s),
             QJsonValue(u"Call first"_s));
    // After the refusal the form is no longer busy, and the notes typed stay in their field.
    QVERIFY(!h.form->isBusy());
    QCOMPARE(notes->text(), u"Call first"_s);
    QCOMPARE(AppFlash::current(h.window.get())->message(), u"The slot is taken."_s);
}

void TestAppointmentsScreen::unansweredSaveLeavesAndBooksOnce()
{
    AppointmentsHarness h;
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200,
                                    QJsonArray{QJsonObject{{u"id"_s, 6}, {u"name"_s, u"Rana"_s}}}));
    // The POST is never answered, so it can only end by a timeout.
    h.server.on("POST", u"/appointments"_s, ScriptedReply::silence());
    AppointmentFormArgs args;
    args.patientId = 6;
    args.date = WireFormat::date(today.addDays(1));
    args.time = u"10:30"_s;
    QVERIFY(h.openForm(args));
    // The unanswered save gives up soon; the form's own reads, on a slow machine, must not.
    h.api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
    h.router->go(u"/appointments/new"_s);
    auto *save = h.form->findChild<QAbstractButton *>(u"saveButton"_s);
    save->click();
    // The booking may exist: the form says so and goes to the list, which reads it afresh.
    QTRY_COMPARE(h.router->location(), u"/appointments"_s);
    QVERIFY(AppFlash::current(h.window.get()));
    // The flash says the booking may have been saved, since the server gave no answer.
    QCOMPARE(AppFlash::current(h.window.get())->message(), S(false)(u"mayHaveBeenSaved"));
    // Save stays off: neither a press nor Enter books it a second time.
    QVERIFY(h.form->isBusy());
    save->click();
    QTest::keyClick(h.form, Qt::Key_Return);
    QTest::qWait(50);
    // Exactly one POST reached the server, despite the second press and Enter.
    const auto posts = std::count_if(h.server.requests().cbegin(),
                                     h.server.requests().cend(),
                                     [](const RecordedRequest &r) { return r.method == "POST"; });
    QCOMPARE(posts, 1);
}

void TestAppointmentsScreen::formShowsAPatientBeyondTheFirstHundred()
{
    AppointmentsHarness h;
    // The patient list holds only patient 1, so patient 250 has to be fetched on its own.
    h.server.on("GET",
                u"/patients"_s,
                ScriptedReply::json(200,
                                    QJsonArray{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"First"_s}}}));
    h.server.on("GET",
                u"/patients/250"_s,
                ScriptedReply::json(200,
                                    QJsonObject{{u"id"_s, 250},
                                                {u"name"_s, u"Youssef"_s},
                                                {u"age"_s, 12},
                                                {u"treatments"_s, QJsonArray{}}}));
    AppointmentFormArgs args;
    args.patientId = 250;
    QVERIFY(h.openForm(args));
    auto *patient = h.form->findChild<ChoiceField *>(u"patientField"_s);
    QCOMPARE(patient->comboBox()->currentText(), u"Youssef"_s);
    // The age of 12 comes from patient 250's own record, so types can be chosen for that patient.
    QCOMPARE(h.form->state().chosenPatient()->age, std::optional(12));
}

// Creates the application object that widgets need, then runs the slots in the order they are
// declared.
QTEST_MAIN(TestAppointmentsScreen)
#include "tst_appointments_screen.moc"
