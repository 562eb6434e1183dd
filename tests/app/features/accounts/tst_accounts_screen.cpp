// The clinic accounts page against the loopback server: the query of each filter, the boards
// and sections of the reply, failed reloads, the laboratory groups across reloads, and the three
// dialogs with the requests they lead to, a request left unanswered included.

#include "accounts_fixture.h"

#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/state_blocks.h"
#include "features/accounts/accounts_sections.h"
#include "page_probes.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>

namespace {

// Drives the accounts screen through AccountsFixture against a scripted loopback server and checks
// both the widgets it shows and the requests the server recorded. Each test builds its own fixture
// and scripts a reply with server.on or server.once before the action that sends the matching
// request. Filter picks, session changes and refresh bumps each lead to a new GET /analytics, and
// waitForLoad is awaited before the page is read. The dialog tests open a ModalDialog from a row
// or from the toolbar, then follow its save to the DELETE or POST it sends and to the reload that
// comes after it.
const S en(false);

// The widget must be a button. A failed QVERIFY returns only from this helper, so the calling test
// goes on and fails at its own next check.
void click(QWidget *widget)
{
    QVERIFY(widget);
    qobject_cast<QAbstractButton *>(widget)->click();
}

// Only the window's direct children are searched. The tests click this widget at (5, 5) to stand
// for a click outside an open dialog.
QWidget *barrier(QWidget *window)
{
    return window->findChild<QWidget *>(u"modalBarrier"_s, Qt::FindDirectChildrenOnly);
}

// Reads one query parameter of the most recent GET /analytics, or an empty optional when none was
// recorded. That is why a filter left unset is checked with !queried(...).
std::optional<QString> queried(const AccountsFixture &f, const QString &name)
{
    const RecordedRequest *request = f.last("GET", u"/analytics"_s);
    return request ? request->queryValue(name) : std::nullopt;
}

} // namespace

// Each private slot is one QtTest case. The _data slot feeds unansweredWritesReloadFirst one row
// for each kind of write.
class TestAccountsScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void queryOfEachFilter();
    void boardsAndSections();
    void singleCurrencyClinic();
    void failedLoads();
    void groupsStayOpenAcrossReloads();
    void sameReplyReloadsInPlace();
    void longPeriodMakesOnlyTheRowsInView();
    void keyboardReachesEveryRow();
    void deleteExpense();
    void settleLab();
    void addExpense();
    void unansweredWritesReloadFirst_data();
    void unansweredWritesReloadFirst();
};

void TestAccountsScreen::queryOfEachFilter()
{
    AccountsFixture f;
    QVERIFY(f.open());
    const QDate today = QDate::currentDate();
    const QString day = today.toString(Qt::ISODate);
    // The default period runs from the 1st of the current month to today. For example, on the 14th
    // it queries from the 1st to the 14th.
    QCOMPARE(queried(f, u"from"_s), QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    QCOMPARE(queried(f, u"to"_s), day);
    // While no currency is picked, the currency parameter is left out of the query altogether.
    QVERIFY(!queried(f, u"currency"_s));
    // The row holding the from and to buttons stays hidden until the custom period is chosen.
    QVERIFY(!f.screen->findChild<QWidget *>(u"customRangeRow"_s)->isVisibleTo(f.screen));

    auto *period = f.screen->findChild<PageFilterDropdown *>(u"periodDropdown"_s);
    // Picking "today" sets both bounds of the query to the current day.
    QVERIFY(pickFromDropdown(period, en(u"today")));
    QVERIFY(waitForLoad(f.screen));
    QCOMPARE(queried(f, u"from"_s), day);
    QCOMPARE(queried(f, u"to"_s), day);

    QVERIFY(pickFromDropdown(f.screen->findChild<PageFilterDropdown *>(u"currencyDropdown"_s),
                             currencyLabel(en, u"SYP")));
    QVERIFY(waitForLoad(f.screen));
    QCOMPARE(queried(f, u"currency"_s), u"SYP"_s);
    // With a currency filter set, only the board for that currency is shown.
    QCOMPARE(f.shown(u"summaryBoard"_s).size(), 1);
    QCOMPARE(f.shown(u"summaryBoard"_s).first()->property("currency").toString(), u"SYP"_s);
    // A clinic without that currency: all of its currencies again.
    f.h.session.moneyConfig = MoneyConfig::fromClinicCurrencies({u"USD"_s, u"EUR"_s},
                                                                u"USD"_s,
                                                                false);
    // SYP is not among the new clinic's currencies, so the filter is dropped. No currency
    // parameter is sent, and one board is shown for each of USD and EUR.
    f.h.session.change();
    QVERIFY(waitForLoad(f.screen));
    QVERIFY(!queried(f, u"currency"_s));
    QCOMPARE(f.shown(u"summaryBoard"_s).size(), 2);

    // The toolbar was made again for the new clinic.
    period = qobject_cast<PageFilterDropdown *>(f.shown(u"periodDropdown"_s).value(0));
    // The old dropdown pointer is not reused. The dropdown is fetched again from the widgets now
    // shown.
    QVERIFY(pickFromDropdown(period, en(u"customRange")));
    QVERIFY(waitForLoad(f.screen));
    QCOMPARE(f.screen->period(), AccountsScreen::Period::custom);
    // From is still today because the earlier "today" pick set both bounds.
    QCOMPARE(queried(f, u"from"_s), day); // the dates stay as they were
    QVERIFY(f.screen->findChild<QWidget *>(u"customRangeRow"_s)->isVisibleTo(f.screen));
    // The button's accessible name is the translated word, a space, then the ISO date.
    QCOMPARE(f.screen->findChild<QWidget *>(u"toButton"_s)->accessibleName(),
             en(u"to") + u' ' + day);
}

void TestAccountsScreen::boardsAndSections()
{
    AccountsFixture f;
    QVERIFY(f.open());
    // The demo reply gives two boards, one for each clinic currency.
    QList<QWidget *> boards = f.shown(u"summaryBoard"_s);
    QCOMPARE(boards.size(), 2);
    QWidget *net = nullptr;
    // The net profit metric is picked out by its member property, not by its position among the
    // board's metrics.
    for (QWidget *metric : boards.first()->findChildren<QWidget *>(u"accountsMetric"_s)) {
        if (metric->property("member") == u"net_profit"_s)
            net = metric;
    }
    QVERIFY(net);
    // The figure is checked as formatted text: two decimals, the minus sign, then the code. The
    // colour is compared as a raw value.
    QCOMPARE(net->property("figure").toString(), u"-581.63 USD"_s);
    QCOMPARE(net->property("colour").toUInt(), 0xFFC24545u);

    QStringList subtitles;
    for (QWidget *line : f.shown(u"accountsLine"_s)) {
        if (line->property("section") == u"expensesSection"_s)
            subtitles.append(line->property("subtitle").toString());
    }
    // Each subtitle is the expense's type, a dot, then its date. The third expense yields an empty
    // subtitle.
    QCOMPARE(subtitles, (QStringList{u"rent · 2026-12-01"_s, u"Lab · 2026-12-03"_s, QString()}));
    // Deletion only for an integer id: the third expense's id is text.
    QCOMPARE(f.shown(u"deleteExpenseButton"_s).size(), 2);
    // A settled group cannot be settled again.
    QVERIFY(!qobject_cast<QAbstractButton *>(
                 f.labGroup(u"7-SYP"_s)->findChild<QWidget *>(u"settleButton"_s))
                 ->isEnabled());
    // With the full demo reply, no section shows its empty message.
    QVERIFY(f.shown(u"sectionEmpty"_s).isEmpty());
}

void TestAccountsScreen::singleCurrencyClinic()
{
    // The fixture's reply is built with income_items set to null.
    AccountsFixture f(QJsonObject{{u"income_items"_s, QJsonValue::Null}});
    f.h.session.moneyConfig = MoneyConfig::fromClinicCurrencies({u"SYP"_s}, u"SYP"_s, true);
    QVERIFY(f.open());
    // With one clinic currency, no currency dropdown is built at all, so findChild finds nothing.
    QVERIFY(!f.screen->findChild<PageFilterDropdown *>(u"currencyDropdown"_s));
    // Exactly one summary board is shown for the single SYP currency.
    QCOMPARE(f.shown(u"summaryBoard"_s).size(), 1);
    // Every list missing: the four empty messages.
    QCOMPARE(f.shown(u"sectionEmpty"_s).size(), 4);
}

void TestAccountsScreen::failedLoads()
{
    // The reply is a JSON array, so the first load has nothing to show.
    AccountsFixture f(QJsonArray{});
    QVERIFY(f.open());
    // A reply that is no object, with nothing shown yet: the error panel, the toolbar usable.
    auto *status = f.screen->findChild<LoadStatus *>();
    QCOMPARE(status->shown(), LoadStatus::Shown::Error);
    // The toolbar's add button stays enabled even while only the error panel is shown.
    QVERIFY(f.screen->findChild<PageToolbar *>()->addButton()->isEnabled());
    // The good reply is scripted before the retry click, so the retried GET receives it.
    f.h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, demoAnalytics()));
    click(status->errorState()->retryButton());
    QVERIFY(waitForLoad(f.screen));
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);

    // This failure comes after content was shown.
    f.h.server.on("GET",
                  u"/analytics"_s,
                  ScriptedReply::json(500, QJsonObject{{u"message"_s, u"ledger down"_s}}));
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.screen));
    // The earlier content and both boards stay in place. The server's message appears in a flash
    // instead of the error panel.
    QCOMPARE(status->shown(), LoadStatus::Shown::Content);
    QCOMPARE(f.shown(u"summaryBoard"_s).size(), 2);
    QVERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), u"ledger down"_s);
}

void TestAccountsScreen::groupsStayOpenAcrossReloads()
{
    AccountsFixture f;
    QVERIFY(f.open());
    // Group keys pair a lab id with a currency. Clicking the header adds the key to expandedLabs.
    click(f.labGroup(u"7-USD"_s)->findChild<QWidget *>(u"labGroupHeader"_s));
    QCOMPARE(f.screen->expandedLabs(), QSet<QString>{u"7-USD"_s});
    // The same lab in another currency opens on its own.
    QVERIFY(
        !f.labGroup(u"7-SYP"_s)->findChild<QWidget *>(u"labGroupPanel"_s)->isVisibleTo(f.screen));
    // Once opened, the group's panel lists two patient rows.
    QCOMPARE(f.labGroup(u"7-USD"_s)->findChildren<QWidget *>(u"labPatient"_s).size(), 2);

    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.screen));
    // The expanded set survives the reload, so 7-USD reopens while 9-USD stays closed.
    QVERIFY(f.labGroup(u"7-USD"_s)->findChild<QWidget *>(u"labGroupPanel"_s)->isVisibleTo(f.screen));
    QVERIFY(
        !f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"labGroupPanel"_s)->isVisibleTo(f.screen));
    // A second click on the header collapses the group and empties the set.
    click(f.labGroup(u"7-USD"_s)->findChild<QWidget *>(u"labGroupHeader"_s));
    QVERIFY(f.screen->expandedLabs().isEmpty());
}

void TestAccountsScreen::sameReplyReloadsInPlace()
{
    AccountsFixture f;
    // The 1100 by 900 window is small enough that the list has to scroll.
    QVERIFY(f.open(1100, 900));
    RecycledList *list = f.list();
    // setValue may clamp to the maximum, so the real value is read back and must be above zero.
    list->verticalScrollBar()->setValue(150);
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    // This is the index of the first row widget built. Later checks look rows up by this index
    // plus an offset.
    const int first = list->rowOf(list->rowWidgets().first());
    // QPointer turns a row widget deleted by the reload into null, which then fails the
    // comparison.
    QList<QPointer<QWidget>> rows;
    for (QWidget *row : list->rowWidgets())
        rows.append(row);

    // The same reply: the same widgets on the same rows, where the user left them.
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.screen));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    // Each kept widget must sit at the same index as before the reload.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(list->rowWidget(first + i), rows[i].data());

    // A changed figure: shown by the rows already made.
    QJsonObject changed = demoAnalytics();
    QJsonArray expenses = changed.value(u"expense_items"_s).toArray();
    QJsonObject rent = expenses[0].toObject();
    // The first expense is the clinic rent. Its amount becomes 450 here, and that shows as "450
    // USD".
    rent.insert(u"amount"_s, 450);
    expenses[0] = rent;
    changed.insert(u"expense_items"_s, expenses);
    f.h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, changed));
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.screen));
    QStringList amounts;
    for (QWidget *line : f.shown(u"accountsLine"_s)) {
        if (line->property("title") == u"Clinic rent"_s)
            amounts.append(line->property("amount").toString());
    }
    QCOMPARE(amounts, QStringList{u"450 USD"_s});
    // The new figure is shown without rebuilding the rows: every widget is still at its old index.
    for (int i = 0; i < rows.size(); ++i)
        QCOMPARE(list->rowWidget(first + i), rows[i].data());
}

void TestAccountsScreen::longPeriodMakesOnlyTheRowsInView()
{
    QJsonObject reply = demoAnalytics();
    QJsonArray income;
    // 2000 income rows go in, with amounts from 10 up to 2009.
    for (int i = 0; i < 2000; ++i) {
        income.append(QJsonObject{{u"patient_name"_s, u"Patient %1"_s.arg(i)},
                                  {u"date"_s, u"2026-12-14"_s},
                                  {u"amount"_s, 10 + i},
                                  {u"currency"_s, u"USD"_s}});
    }
    reply.insert(u"income_items"_s, income);
    AccountsFixture f(reply);
    QVERIFY(f.open(1100, 900));
    // Fewer than 30 line widgets exist, so only the rows in view are built.
    QVERIFY(f.shown(u"accountsLine"_s).size() < 30);
    QCOMPARE(f.shown(u"accountsLine"_s).first()->property("title"), u"Patient 0"_s);

    // At the end: the debts, still with only the rows in view made.
    QScrollBar *bar = f.list()->verticalScrollBar();
    // Scrolling to the maximum brings the last section, the debts, into view.
    bar->setValue(bar->maximum());
    const QList<QWidget *> lines = f.shown(u"accountsLine"_s);
    QVERIFY(lines.size() < 30);
    QCOMPARE(lines.last()->property("title"), u"Omar Saleh"_s);
    QCOMPARE(lines.last()->property("section"), u"debtsSection"_s);
    // The bottom pixel row of the last line must lie inside the viewport, so the last row is shown
    // in full.
    QVERIFY(f.list()->viewport()->rect().contains(
        lines.last()->mapTo(f.list()->viewport(), QPoint(0, lines.last()->height() - 1))));
}

// Tab walks every control of every row in order, scrolling each into view; a screen reader
// reads each row; Enter opens a laboratory group.
void TestAccountsScreen::keyboardReachesEveryRow()
{
    AccountsFixture f;
    // At 700 pixels high, some rows start out of view, so each Tab has to scroll.
    QVERIFY(f.open(1100, 700));
    // Key clicks need an active window for focus to move, so the test waits for it to become
    // active.
    QApplication::setActiveWindow(f.h.window.get());
    QVERIFY(QTest::qWaitForWindowActive(f.h.window.get()));
    // The walk starts from the period dropdown, so the first Tab enters the list.
    f.screen->findChild<QWidget *>(u"periodDropdown"_s)->setFocus(Qt::TabFocusReason);
    const QStringList expected{u"Delete Clinic rent"_s,
                               u"Delete Impression trays"_s,
                               u"Orion Dental Lab, Remaining 180 USD · Paid 120 USD"_s,
                               u"Settle Orion Dental Lab"_s,
                               u"Orion Dental Lab, This account is fully settled"_s,
                               u"Sham Ceramics, Remaining 12.13 USD · Lab cost 12.13 USD"_s,
                               u"Settle Sham Ceramics"_s};
    QStringList walked;
    for (int step = 0; step < expected.size(); ++step) {
        // Each key goes to the widget currently focused, which is read again after the Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && f.list()->isAncestorOf(focus));
        walked.append(focus->accessibleName());
        // The focused control's whole rectangle, mapped into viewport coordinates, must lie inside
        // the viewport.
        QVERIFY(f.list()->viewport()->rect().contains(
            QRect(focus->mapTo(f.list()->viewport(), QPoint()), focus->size())));
    }
    QCOMPARE(walked, expected);

    // Backtab from "Settle Sham Ceramics" goes back to the Sham Ceramics header. Return on it
    // expands group 9-USD.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The expanded set is polled with QTRY_COMPARE, which waits for the change to show up.
    QTRY_COMPARE(f.screen->expandedLabs(), QSet<QString>{u"9-USD"_s});
    QVERIFY(f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"labGroupPanel"_s)->isVisibleTo(f.screen));

    for (QWidget *line : f.shown(u"accountsLine"_s)) {
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(line);
        QVERIFY(row);
        // Each line's accessible name is its title, a comma and a space, then its amount.
        QCOMPARE(row->text(QAccessible::Name),
                 line->property("title").toString() + u", "_s + line->property("amount").toString());
    }
}

void TestAccountsScreen::deleteExpense()
{
    AccountsFixture f;
    // The DELETE reply is scripted before the screen opens.
    f.h.server.on("DELETE", u"/expenses/41"_s, ScriptedReply::json(200, QJsonObject{}));
    QVERIFY(f.open());
    // The first delete button belongs to the clinic rent, whose text names it and the amount 400.
    click(f.shown(u"deleteExpenseButton"_s).first());
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    // It says which expense goes.
    auto *which = dialog->findChild<ParagraphLabel *>(u"deletedExpense"_s);
    QVERIFY(which);
    QVERIFY2(which->text().contains(u"Clinic rent"_s) && which->text().contains(u"400"_s),
             qPrintable(which->text()));
    // A click outside leaves it open; Esc closes it while it is idle, never while it is saving.
    QTest::mouseClick(barrier(f.h.window.get()), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(ModalDialog::topmost(f.h.window.get()), dialog);
    // An empty string means Escape behaved as required. Anything else is the failure text passed
    // to QVERIFY2.
    const QString fault = escapeFault(dialog, en(u"deleteExpense"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    // Closing with Escape sent no DELETE.
    QCOMPARE(f.h.countRequests("DELETE", u"/expenses/41"_s), 0);
    click(f.shown(u"deleteExpenseButton"_s).first());
    dialog = f.dialog();
    QVERIFY(dialog);
    // GET /analytics calls are counted before the save, so the reload after the delete shows up as
    // a higher count.
    const qsizetype reads = f.h.countRequests("GET", u"/analytics"_s);
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QCOMPARE(f.h.countRequests("DELETE", u"/expenses/41"_s), 1);
    QTRY_VERIFY(f.h.countRequests("GET", u"/analytics"_s) > reads);
}

void TestAccountsScreen::settleLab()
{
    AccountsFixture f;
    f.h.server.once("POST",
                    u"/labs/9/payments"_s,
                    ScriptedReply::json(422, QJsonObject{{u"message"_s, u"too much"_s}}));
    QVERIFY(f.open());
    click(f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"settleButton"_s));
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    auto *amount = dialog->findChild<AppField *>(u"settleAmountField"_s);
    // The field is prefilled with the group's exact remaining balance, while the row shows it
    // rounded.
    QCOMPARE(amount->text(), u"12.125"_s); // the exact balance, not 12.13
    QTest::mouseClick(barrier(f.h.window.get()), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(ModalDialog::topmost(f.h.window.get()), dialog);
    const QString fault = escapeFault(dialog, en(u"settleLab"));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    click(f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"settleButton"_s));
    dialog = f.dialog();
    QVERIFY(dialog);
    amount = dialog->findChild<AppField *>(u"settleAmountField"_s);

    // 12.2 is above the remaining 12.125, so the dialog rejects it itself and sends no POST.
    amount->setText(u"12.2"_s);
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QCOMPARE(amount->errorText(), en(u"amountExceedsRemaining"));
    QCOMPARE(f.h.countRequests("POST", u"/labs/9/payments"_s), 0);

    // A refusal keeps the dialog open with its input.
    amount->setText(u"12.125"_s);
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QTRY_COMPARE(f.h.countRequests("POST", u"/labs/9/payments"_s), 1);
    QTRY_VERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(ModalDialog::topmost(f.h.window.get()), dialog);
    // After the refusal the dialog leaves its saving state and can be saved again.
    QTRY_VERIFY(!dialog->isSaving());

    f.h.server.on("POST", u"/labs/9/payments"_s, ScriptedReply::json(201, QJsonObject{}));
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    // The body carries the typed amount unrounded, the group's currency, and today's ISO date.
    QCOMPARE(f.bodyOf("POST", u"/labs/9/payments"_s),
             (QJsonObject{{u"amount"_s, 12.125},
                          {u"currency"_s, u"USD"_s},
                          {u"date"_s, QDate::currentDate().toString(Qt::ISODate)}}));
}

void TestAccountsScreen::addExpense()
{
    AccountsFixture f;
    f.h.server.on("POST", u"/expenses"_s, ScriptedReply::json(201, QJsonObject{{u"id"_s, 50}}));
    QVERIFY(f.open());
    // The currency filter is set to SYP, so the new dialog's currency picker starts on SYP.
    f.screen->setCurrencyFilter(u"SYP"_s);
    QVERIFY(waitForLoad(f.screen));

    // A click outside closes it and sends nothing.
    f.screen->findChild<PageToolbar *>()->addButton()->click();
    QVERIFY(f.dialog());
    QTest::mouseClick(barrier(f.h.window.get()), Qt::LeftButton, {}, QPoint(5, 5));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));

    f.screen->findChild<PageToolbar *>()->addButton()->click();
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<CurrencyPicker *>()->currency(), u"SYP"_s);
    auto *name = dialog->findChild<AppField *>(u"expenseNameField"_s);
    auto *amount = dialog->findChild<AppField *>(u"expenseAmountField"_s);
    // Saving with both fields empty marks each field with its error and keeps the dialog open.
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QCOMPARE(name->errorText(), en(u"required"));
    QCOMPARE(amount->errorText(), en(u"invalidAmount"));
    QCOMPARE(ModalDialog::topmost(f.h.window.get()), dialog);

    // The name is sent trimmed as "Rent". The amount is sent as a JSON number.
    name->setText(u"  Rent  "_s);
    amount->setText(u"75000"_s);
    const qsizetype reads = f.h.countRequests("GET", u"/analytics"_s);
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QTRY_COMPARE(f.h.countRequests("POST", u"/expenses"_s), 1);
    QCOMPARE(f.bodyOf("POST", u"/expenses"_s),
             (QJsonObject{{u"name"_s, u"Rent"_s},
                          {u"type"_s, QJsonValue::Null},
                          {u"amount"_s, 75000},
                          {u"currency"_s, u"SYP"_s},
                          {u"date"_s, QDate::currentDate().toString(Qt::ISODate)}}));
    // After the POST, the figures are read again.
    QTRY_VERIFY(f.h.countRequests("GET", u"/analytics"_s) > reads);
}

void TestAccountsScreen::unansweredWritesReloadFirst_data()
{
    // Each row names the write under test, which picks both the POST path and how the dialog is
    // reached.
    QTest::addColumn<QString>("write");
    QTest::newRow("settlement") << u"settle"_s;
    QTest::newRow("expense") << u"expense"_s;
}

void TestAccountsScreen::unansweredWritesReloadFirst()
{
    QFETCH(QString, write);
    AccountsFixture f;
    const bool settle = write == u"settle";
    const QString path = settle ? u"/labs/9/payments"_s : u"/expenses"_s;
    // silence leaves the POST unanswered, so the client reaches its own timeout.
    f.h.server.on("POST", path, ScriptedReply::silence());
    QVERIFY(f.open());
    // The write the server leaves unanswered gives up soon; the page's first read, on a slow
    // machine, must not.
    f.h.api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
    // The settle dialog opens prefilled with the balance. The expense dialog needs a name and an
    // amount typed in first.
    if (settle) {
        click(f.labGroup(u"9-USD"_s)->findChild<QWidget *>(u"settleButton"_s));
    } else {
        f.screen->findChild<PageToolbar *>()->addButton()->click();
        QVERIFY(f.dialog());
        f.dialog()->findChild<AppField *>(u"expenseNameField"_s)->setText(u"Gloves"_s);
        f.dialog()->findChild<AppField *>(u"expenseAmountField"_s)->setText(u"20"_s);
    }
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    // Reads are counted before the save, so exactly one reload can be checked afterwards.
    const qsizetype reads = f.h.countRequests("GET", u"/analytics"_s);
    // The reload that checks what was saved is held a moment, to be seen.
    f.h.server.on("GET",
                  u"/analytics"_s,
                  ScriptedReply::json(200, demoAnalytics()).after(std::chrono::milliseconds(400)));
    // The spy is attached before the click, so the load that ends after the 400 ms delay is not
    // missed.
    QSignalSpy loaded(f.screen, &AccountsScreen::loadFinished);
    click(dialog->findChild<QWidget *>(u"dialogSave"_s));
    // It may have been recorded: say so, and read the figures again, with the spinner and
    // without a way to enter another, before anything else.
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QTRY_VERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), en(u"mayHaveBeenSaved"));
    QTRY_COMPARE(f.screen->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Spinner);
    // During that reload, the add button is disabled, so no other write can start.
    QVERIFY(!f.screen->findChild<PageToolbar *>()->addButton()->isEnabled());
    QVERIFY(loaded.wait(5000));
    QCOMPARE(f.screen->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);
    QVERIFY(f.screen->findChild<PageToolbar *>()->addButton()->isEnabled());
    // Exactly one reload follows, and the unanswered write was sent only once.
    QCOMPARE(f.h.countRequests("GET", u"/analytics"_s), reads + 1);
    QCOMPARE(f.h.countRequests("POST", path), 1);
}

QTEST_MAIN(TestAccountsScreen)
#include "tst_accounts_screen.moc"
