// The invoices tab against the loopback server: its loads and their failures, the groups and
// the board, and the invoice and payment dialogs with the requests they lead to.

#include "dashboard_harness.h"

#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/segmented_button.h"
#include "core/widgets/status_badge.h"
#include "features/billing/invoice_card.h"
#include "features/billing/invoice_section.h"

#include "menu_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace {

// Remaining is passed as its own figure, as the server sends it, rather than worked out from total
// and paid.
QJsonObject invoiceJson(qint64 id,
                        double total,
                        double paid,
                        double remaining,
                        const QString &currency,
                        const QJsonArray &payments = {})
{
    return QJsonObject{{u"id"_s, id},
                       {u"total_amount"_s, total},
                       {u"paid_amount"_s, paid},
                       {u"remaining_amount"_s, remaining},
                       {u"currency"_s, currency},
                       {u"payments"_s, payments}};
}

// USD has invoice 1 settled by one payment, 3 owing 150.5 with no payment, and 4 owing 150.5 after
// paying 49.5. SYP has 2, owing 300. EUR's invoice 5 is outside the clinic's currencies. Invoices
// 3 and 4 tie on remaining, so their order falls to the newer one.
QJsonArray demoInvoices()
{
    return {
        invoiceJson(1,
                    100,
                    100,
                    0,
                    u"USD"_s,
                    {QJsonObject{{u"id"_s, 11}, {u"amount"_s, 100}, {u"date"_s, u"2026-11-02"_s}}}),
        invoiceJson(2, 300, 0, 300, u"SYP"_s),
        invoiceJson(3, 150.5, 0, 150.5, u"USD"_s),
        invoiceJson(4,
                    200,
                    49.5,
                    150.5,
                    u"USD"_s,
                    {QJsonObject{{u"id"_s, 12}, {u"amount"_s, 49.5}, {u"date"_s, u"2026-12-01"_s}}}),
        invoiceJson(5, 10, 0, 10, u"EUR"_s)};
}

// One USD lab bill of 40, which lowers the USD net on the board.
QJsonArray demoBills()
{
    return {QJsonObject{{u"id"_s, 1},
                        {u"lab_name"_s, u"Orion"_s},
                        {u"amount"_s, 40},
                        {u"currency"_s, u"USD"_s}}};
}

// Scripts both reads for patient 9 before the section exists, so its first load gets them. The
// reload tests script a route again afterwards and expect the next load to get the new reply.
struct Fixture
{
    DashboardHarness h;
    InvoiceSection *section = nullptr;

    Fixture(const QJsonValue &invoices, const QJsonValue &bills)
    {
        h.server.on("GET", u"/patients/9/invoices"_s, ScriptedReply::json(200, invoices));
        h.server.on("GET", u"/patients/9/lab-bills"_s, ScriptedReply::json(200, bills));
    }

    // Opens the section at 1100 by 1800 and returns whether its load finished in time.
    bool open()
    {
        section = h.open<InvoiceSection>(
            1100, [](QWidget *w) { return new InvoiceSection(9, w); }, 1800);
        return waitForLoad(section);
    }

    // The cards on show in a currency, in list order (the window holds every row).
    QList<qint64> cardIds(const QString &currency) const
    {
        QList<qint64> ids;
        // The board and the currency titles are rows too, so only invoice cards are kept.
        for (QWidget *row : section->findChild<RecycledList *>()->rowWidgets()) {
            if (row->objectName() == u"invoiceCard" && row->property("currency") == currency)
                ids.append(row->property("invoiceId").toLongLong());
        }
        return ids;
    }

    // Null when no row on show holds that invoice.
    QWidget *card(qint64 id) const
    {
        for (QWidget *row : section->findChild<RecycledList *>()->rowWidgets()) {
            if (row->objectName() == u"invoiceCard" && row->property("invoiceId").toLongLong() == id)
                return row;
        }
        return nullptr;
    }

    // An account card whose parent is hidden is skipped, so only the board on show counts. The
    // figure is read from the card's "figure" property, as formatted text with its currency. The
    // result is empty when no such card is shown.
    QString boardFigure(const QString &currency, const QString &figure) const
    {
        for (QWidget *card : section->findChildren<QWidget *>(u"accountCard"_s)) {
            if (card->property("currency").toString() == currency
                && !card->parentWidget()->isHidden())
                return card->findChild<QWidget *>(figure)->property("figure").toString();
        }
        return QString();
    }

    ModalDialog *dialog() const { return waitForTopmostDialog(h.window.get()); }

    // The payment dialog of that invoice, opened from its card.
    ModalDialog *openPayment(qint64 invoice) const
    {
        // The card must be on show; its payment button is looked up as a widget and cast to click
        // it.
        qobject_cast<QAbstractButton *>(card(invoice)->findChild<QWidget *>(u"addPaymentButton"_s))
            ->click();
        return dialog();
    }

    // The body of the last request of this method and path.
    QJsonObject bodyOf(const QByteArray &method, const QString &path) const
    {
        return h.lastBody(method, path);
    }
};

// Clicks the centre of a segment of the dialog's currency picker. Index 0 is the default USD, and
// index 1 is SYP, as the posted body in the add test shows.
void chooseCurrency(ModalDialog *dialog, int index)
{
    auto *segments = dialog->findChild<CurrencyPicker *>()->segments();
    QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(index).center());
}

} // namespace

class TestInvoiceSection final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void groupsOrderAndBoard();
    void manyInvoicesAreRowsMadeAsShown();
    void lessThanHalfACentStaysOwed();
    void emptyAndLabBillsOnly();
    void failedReloads();
    void addInvoice();
    void editLockedInvoiceKeepsItsCurrency();
    void payment();
    void partPaymentAsTyped_data();
    void partPaymentAsTyped();
    void unansweredPaymentClosesAndReloads();
    void idleDialogsCloseOnEsc_data();
    void idleDialogsCloseOnEsc();
    void cardMenuOpensAtItsButton_data();
    void cardMenuOpensAtItsButton();
};

// The board traces as follows. USD paid is 100 + 49.5 = 149.50, lab is 40 and debt is 0 + 150.5 +
// 150.5 = 301. Net is paid minus lab, 149.5 - 40 = 109.50. SYP has nothing paid and no lab bill,
// so its net is 0.
void TestInvoiceSection::groupsOrderAndBoard()
{
    Fixture f(demoInvoices(), demoBills());
    QVERIFY(f.open());
    QCOMPARE(f.section->invoices().size(), 5);
    QCOMPARE(f.section->labBills().size(), 1);
    // Owed first, larger remaining first, newer first; EUR is not the clinic's.
    QCOMPARE(f.cardIds(u"USD"_s), (QList<qint64>{4, 3, 1}));
    QCOMPARE(f.cardIds(u"SYP"_s), QList<qint64>{2});
    QVERIFY(f.cardIds(u"EUR"_s).isEmpty());
    // Only an invoice with something left to pay offers a payment.
    QVERIFY(!f.card(4)->findChild<QWidget *>(u"addPaymentButton"_s)->isHidden());
    QVERIFY2(f.card(1)->findChild<QWidget *>(u"addPaymentButton"_s)->isHidden(),
             "nothing owed: no payment");
    // Invoice 1 has exactly one payment, so its card shows one payment row.
    QCOMPARE(f.card(1)->findChildren<QWidget *>(u"paymentRow"_s).size(), 1);

    const S s(false);
    const QString usd = u' ' + currencyLabel(s, u"USD");
    QCOMPARE(f.boardFigure(u"USD"_s, u"paidFigure"_s), u"149.50"_s + usd);
    QCOMPARE(f.boardFigure(u"USD"_s, u"labFigure"_s), u"40"_s + usd);
    QCOMPARE(f.boardFigure(u"USD"_s, u"debtFigure"_s), u"301"_s + usd);
    QCOMPARE(f.boardFigure(u"USD"_s, u"netFigure"_s), u"109.50"_s + usd);
    QCOMPARE(f.boardFigure(u"SYP"_s, u"netFigure"_s), u"0 "_s + currencyLabel(s, u"SYP"));
}

// Invoice id gives id % 4 payments of 10 each. The total is 40 unless the id is divisible by 3, in
// which case it equals what is paid and the invoice is settled. So id 3 is settled at 30, id 4 is
// owed 40 with no payment, and id 6 is settled at 20.
void TestInvoiceSection::manyInvoicesAreRowsMadeAsShown()
{
    // Settled and owed invoices with none to three payments: cards of several heights.
    QJsonArray invoices;
    for (int id = 1; id <= 300; ++id) {
        QJsonArray payments;
        for (int p = 0; p < id % 4; ++p)
            payments.append(QJsonObject{{u"id"_s, id * 10 + p},
                                        {u"amount"_s, 10},
                                        {u"date"_s, u"2026-11-02"_s}});
        const double paid = 10.0 * payments.size();
        const double total = id % 3 ? 40 : paid;
        invoices.append(invoiceJson(id, total, paid, total - paid, u"USD"_s, payments));
    }
    Fixture f(invoices, QJsonArray{});
    QVERIFY(f.open());
    auto *list = f.section->findChild<RecycledList *>();
    // With one currency there is one board row and one title row ahead of the 300 cards.
    QCOMPARE(list->count(), 1 + 1 + 300); // the board, the currency's title, the cards
    // Fewer than 20 card widgets exist for 300 rows, so cards are made only for rows on show.
    QVERIFY(f.section->findChildren<InvoiceCard *>(u"invoiceCard"_s).size() < 20);

    // The first card on show whose height is not the one it asks for.
    const auto misfit = [list]() -> QString {
        for (QWidget *row : list->rowWidgets()) {
            if (row->objectName() == u"invoiceCard" && row->height() != row->sizeHint().height())
                return u"invoice %1: %2 high, asks for %3"_s
                    .arg(row->property("invoiceId").toString())
                    .arg(row->height())
                    .arg(row->sizeHint().height());
        }
        return QString();
    };
    // Every card gets the height it asks for, whatever its payments, as the list scrolls.
    QVERIFY2(misfit().isEmpty(), qPrintable(misfit()));
    // Scrolling halfway and processing events brings other cards into view before the height check
    // runs again.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    QVERIFY2(misfit().isEmpty(), qPrintable(misfit()));

    // A reload that brings the same invoices keeps the cards on show and the place in the list.
    QList<QPointer<QWidget>> before;
    for (QWidget *row : list->rowWidgets())
        before.append(row);
    const int scrolled = list->verticalScrollBar()->value();
    // The reload gets the same scripted invoices, so nothing on show should be rebuilt or moved.
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.section));
    QList<QPointer<QWidget>> after;
    for (QWidget *row : list->rowWidgets())
        after.append(row);
    QCOMPARE(after, before);
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);

    // Tab walks the controls of the cards in order, past the window's edge: each one named,
    // shown and scrolled into view; a settled card offers no payment.
    list->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    // Focus starts at the add button above the list, so the first Tab enters the cards from the
    // top.
    f.section->findChild<QWidget *>(u"addInvoiceButton"_s)->setFocus();
    int lastRow = 0;
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        // rowOf gives the list row holding the focused control. Tab must never lead back to an
        // earlier row.
        const int row = list->rowOf(focused);
        QVERIFY2(row >= lastRow, qPrintable(focused->objectName()));
        lastRow = row;
        QVERIFY(!focused->accessibleName().isEmpty());
        QVERIFY(focused->isVisible());
        // The control's rectangle in viewport coordinates must lie wholly inside the viewport, so
        // Tab has scrolled it fully into view.
        const QRect shown(focused->mapTo(list->viewport(), QPoint()), focused->size());
        QVERIFY(list->viewport()->rect().contains(shown));
        if (focused->objectName() == u"addPaymentButton") {
            const qint64 id = list->rowWidget(row)->property("invoiceId").toLongLong();
            // Rows 0 and 1 are the board and the title, so a card's row minus 2 is its place in
            // invoices(), which must match the display order.
            QVERIFY(f.section->invoices().at(row - 2).id == id);
            QVERIFY(f.section->invoices().at(row - 2).remainingAmount > Money());
        }
    }
    // Past row 12, focus has gone beyond the cards of the first screen.
    QVERIFY2(lastRow > 12, "Tab reaches cards beyond the first screen");
}

// A remaining amount of 0.004 would read 0.00 at two decimals. Here it must stay shown as 0.004,
// keep the debt status, still offer a payment and count on the board.
void TestInvoiceSection::lessThanHalfACentStaysOwed()
{
    Fixture f(QJsonArray{invoiceJson(7, 10.124, 10.12, 0.004, u"USD"_s)}, QJsonArray{});
    QVERIFY(f.open());
    const QString usd = u' ' + currencyLabel(S(false), u"USD");
    QWidget *card = f.card(7);
    QCOMPARE(card->findChild<QWidget *>(u"remainingTile"_s)->property("figure").toString(),
             u"0.004"_s + usd);
    QCOMPARE(card->findChild<StatusBadge *>(u"invoiceStatus"_s)->statusKey(), u"debt"_s);
    QVERIFY(!card->findChild<QWidget *>(u"addPaymentButton"_s)->isHidden());
    QCOMPARE(f.boardFigure(u"USD"_s, u"debtFigure"_s), u"0.004"_s + usd);
}

// With no invoices and a null lab-bill body, the tab shows its empty state, and the add button
// stays usable so a first invoice can be made.
void TestInvoiceSection::emptyAndLabBillsOnly()
{
    {
        Fixture f(QJsonArray{}, QJsonValue::Null);
        QVERIFY(f.open());
        QCOMPARE(f.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Empty);
        QVERIFY(f.section->findChild<PageToolbar *>()->addButton()->isEnabled());
    }
    // A null invoice body with one lab bill still shows content. There are no invoice groups, and
    // the board's USD net is -40 from the bill alone.
    Fixture f(QJsonValue::Null, demoBills());
    QVERIFY(f.open());
    QCOMPARE(f.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);
    QVERIFY(f.section->findChildren<QWidget *>(u"invoiceGroup"_s).isEmpty());
    QCOMPARE(f.boardFigure(u"USD"_s, u"netFigure"_s), u"-40 "_s + currencyLabel(S(false), u"USD"));
}

// One load of five invoices is followed by two failing reloads, and then a separate section whose
// very first load fails.
void TestInvoiceSection::failedReloads()
{
    Fixture f(demoInvoices(), demoBills());
    QVERIFY(f.open());
    // A lab-bill failure keeps the lab bills shown; an invoice failure keeps the invoices and
    // flashes.
    f.h.server.on("GET",
                  u"/patients/9/lab-bills"_s,
                  ScriptedReply::json(500, QJsonObject{{u"message"_s, u"labs down"_s}}));
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.section));
    QCOMPARE(f.section->labBills().size(), 1);
    QCOMPARE(f.boardFigure(u"USD"_s, u"labFigure"_s), u"40 "_s + currencyLabel(S(false), u"USD"));

    // An array of numbers is not a list of invoices, so this reload fails. The five invoices
    // already shown stay, and a message appears.
    f.h.server.on("GET", u"/patients/9/invoices"_s, ScriptedReply::json(200, QJsonArray{1, 2}));
    f.h.refresh.bump();
    QVERIFY(waitForLoad(f.section));
    QCOMPARE(f.section->invoices().size(), 5);
    QCOMPARE(f.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Content);
    QVERIFY(AppFlash::current(f.h.window.get()));

    // The invoice read is scripted to fail before this section opens, so its first load has
    // nothing to keep and shows the error state. open still succeeds because the load finished.
    Fixture first{QJsonArray{}, QJsonArray{}};
    first.h.server.on("GET",
                      u"/patients/9/invoices"_s,
                      ScriptedReply::json(500, QJsonObject{{u"message"_s, u"down"_s}}));
    QVERIFY(first.open());
    QCOMPARE(first.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Error);
}

// A new invoice starts with an empty total and the clinic's default currency. Bad text is refused
// in the dialog without any request. A good total is posted with its chosen currency, after which
// the dialog closes and the list is read again.
void TestInvoiceSection::addInvoice()
{
    Fixture f(QJsonArray{}, QJsonArray{});
    f.h.server.on("POST",
                  u"/patients/9/invoices"_s,
                  ScriptedReply::json(201, QJsonObject{{u"id"_s, 30}}));
    QVERIFY(f.open());
    f.section->findChild<PageToolbar *>()->addButton()->click();
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    auto *total = dialog->findChild<AppField *>(u"invoiceTotalField"_s);
    QVERIFY(total->text().isEmpty());
    QCOMPARE(dialog->findChild<CurrencyPicker *>()->currency(), u"USD"_s); // the clinic's default

    total->setText(u"abc"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QCOMPARE(total->errorText(), S(false)(u"invalidAmount"));
    // A short wait makes sure no request is sent late after the refused save.
    QTest::qWait(50);
    QCOMPARE(f.h.countRequests("POST", u"/patients/9/invoices"_s), 0);

    total->setText(u"120.5"_s);
    chooseCurrency(dialog, 1);
    // The count taken before saving makes the next recorded request the POST, read back by index.
    const qsizetype before = f.h.server.requestCount();
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QCOMPARE(f.h.countRequests("POST", u"/patients/9/invoices"_s), 1);
    const RecordedRequest post = f.h.server.requests().at(before);
    QCOMPARE(QJsonDocument::fromJson(post.body).object(),
             (QJsonObject{{u"total_amount"_s, 120.5}, {u"currency"_s, u"SYP"_s}}));
    // The first load plus at least one read after the save.
    QTRY_VERIFY(f.h.countRequests("GET", u"/patients/9/invoices"_s) >= 2); // reloaded
}

// Invoice 4 has 49.5 paid. 49.4 is refused in the dialog as below paid. Its currency cannot change
// while it has payments, so the body keeps USD. The server's 422 leaves the dialog open with its
// input and shows the server's message.
void TestInvoiceSection::editLockedInvoiceKeepsItsCurrency()
{
    Fixture f(demoInvoices(), demoBills());
    f.h.server.on("PUT",
                  u"/invoices/4"_s,
                  ScriptedReply::json(422, QJsonObject{{u"message"_s, u"Total too small"_s}}));
    QVERIFY(f.open());
    f.card(4)->findChild<QAction *>(u"editInvoiceAction"_s)->trigger();
    ModalDialog *dialog = f.dialog();
    QVERIFY(dialog);
    auto *total = dialog->findChild<AppField *>(u"invoiceTotalField"_s);
    QCOMPARE(total->text(), u"200"_s);
    total->setText(u"49.4"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QCOMPARE(total->errorText(), S(false)(u"invoiceBelowPaid"));

    total->setText(u"250"_s);
    chooseCurrency(dialog, 1); // ignored: paid on already
    QCOMPARE(dialog->findChild<CurrencyPicker *>()->currency(), u"USD"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_COMPARE(f.h.countRequests("PUT", u"/invoices/4"_s), 1);
    QCOMPARE(f.bodyOf("PUT", u"/invoices/4"_s),
             (QJsonObject{{u"total_amount"_s, 250}, {u"currency"_s, u"USD"_s}}));
    // Refused by the server: the dialog stays with its input, and says why.
    QTRY_VERIFY(!dialog->isSaving());
    QCOMPARE(ModalDialog::topmost(f.h.window.get()), dialog);
    QCOMPARE(total->text(), u"250"_s);
    QTRY_VERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), u"Total too small"_s);
}

// Invoice 4 has 150.5 remaining. Typing "2a0 0" traces as follows: 2 is kept, a is dropped, 0
// makes 20, the space is dropped, and 0 makes 200. That is over the remaining amount, so the field
// shows 150.50. Backspace then leaves 150.5, and a second point is refused.
void TestInvoiceSection::payment()
{
    Fixture f(demoInvoices(), demoBills());
    f.h.server.on("POST", u"/invoices/4/payments"_s, ScriptedReply::json(201, QJsonObject{}));
    QVERIFY(f.open());
    ModalDialog *dialog = f.openPayment(4);
    QVERIFY(dialog);
    QLineEdit *amount = dialog->findChild<AppField *>(u"paymentAmountField"_s)->lineEdit();
    amount->setFocus();
    QTest::keyClicks(amount, u"2a0 0"_s);
    QCOMPARE(amount->text(), u"150.50"_s); // letters and spaces dropped, held at the remaining
    QTest::keyClick(amount, Qt::Key_Backspace);
    QTest::keyClicks(amount, u"."_s);
    QCOMPARE(amount->text(), u"150.5"_s); // a second point is refused

    // SYP differs from the invoice's USD, so saving only shows the mismatch message and sends
    // nothing.
    chooseCurrency(dialog, 1);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), S(false)(u"currencyMismatch"));
    QCOMPARE(f.h.countRequests("POST", u"/invoices/4/payments"_s), 0);

    chooseCurrency(dialog, 0);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QCOMPARE(f.h.countRequests("POST", u"/invoices/4/payments"_s), 1);
    // The sent payment carries the amount, the invoice's currency and today's date in ISO form.
    QCOMPARE(f.bodyOf("POST", u"/invoices/4/payments"_s).value(u"amount"_s).toDouble(), 150.5);
    QCOMPARE(f.bodyOf("POST", u"/invoices/4/payments"_s).value(u"currency"_s).toString(), u"USD"_s);
    QCOMPARE(f.bodyOf("POST", u"/invoices/4/payments"_s).value(u"date"_s).toString(),
             QDate::currentDate().toString(Qt::ISODate));
}

// Each typed form uses a different decimal separator or digits and must end up as 12.5 in the
// field and in the request.
void TestInvoiceSection::partPaymentAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("a comma") << u"12,5"_s;
    QTest::newRow("Arabic-Indic digits and separator") << u"\u0661\u0662\u066B\u0665"_s;
    QTest::newRow("Eastern Arabic-Indic digits and a comma") << u"\u06F1\u06F2,\u06F5"_s;
}

void TestInvoiceSection::partPaymentAsTyped()
{
    QFETCH(QString, typed);
    Fixture f(demoInvoices(), demoBills());
    f.h.server.on("POST", u"/invoices/4/payments"_s, ScriptedReply::json(201, QJsonObject{}));
    QVERIFY(f.open());
    ModalDialog *dialog = f.openPayment(4);
    QVERIFY(dialog);
    QLineEdit *amount = dialog->findChild<AppField *>(u"paymentAmountField"_s)->lineEdit();
    amount->setFocus();
    // Key by key, as a keyboard of that script types them.
    for (const QChar c : typed)
        QTest::sendKeyEvent(QTest::Click, amount, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QCOMPARE(amount->text(), u"12.5"_s);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    // The body carries the number 12.5, not the text as typed.
    QCOMPARE(f.bodyOf("POST", u"/invoices/4/payments"_s).value(u"amount"_s), QJsonValue(12.5));
}

void TestInvoiceSection::unansweredPaymentClosesAndReloads()
{
    Fixture f(demoInvoices(), demoBills());
    // The payment write to invoice 3 gets no reply at all.
    f.h.server.on("POST", u"/invoices/3/payments"_s, ScriptedReply::silence());
    QVERIFY(f.open());
    // The unanswered write gives up soon; the first load, on a slow machine, must not.
    f.h.api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(1000)});
    ModalDialog *dialog = f.openPayment(3);
    QVERIFY(dialog);
    dialog->findChild<AppField *>(u"paymentAmountField"_s)->setText(u"50"_s);
    // The reads are counted before saving, so the single reload that follows can be checked
    // exactly.
    const qsizetype reads = f.h.countRequests("GET", u"/patients/9/invoices"_s);
    // A slow reload, so the spinner can be seen while it runs.
    f.h.server.on("GET",
                  u"/patients/9/invoices"_s,
                  ScriptedReply::json(200, demoInvoices()).after(std::chrono::milliseconds(800)));
    // The spy exists before the click, so the reload's loadFinished cannot be missed.
    QSignalSpy loaded(f.section, &InvoiceSection::loadFinished);
    dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    // May have been recorded: the dialog closes and says so, the list is read again from the
    // server, with the spinner, before another payment can be entered.
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QVERIFY(AppFlash::current(f.h.window.get()));
    QCOMPARE(AppFlash::current(f.h.window.get())->message(), S(false)(u"mayHaveBeenSaved"));
    // The page goes on from the dialog on the event loop's next turn, which the wait above may
    // not have reached; the reply to the read takes 800 ms, so its spinner is there to be seen.
    QTRY_VERIFY(f.section->isLoading());
    QCOMPARE(f.section->findChild<LoadStatus *>()->shown(), LoadStatus::Shown::Spinner);
    QVERIFY(loaded.wait(5000));
    // Exactly one read follows the unanswered write, and the payment was sent once, without being
    // sent again.
    QCOMPARE(f.h.countRequests("GET", u"/patients/9/invoices"_s), reads + 1);
    QCOMPARE(f.h.countRequests("POST", u"/invoices/3/payments"_s), 1);
}

void TestInvoiceSection::idleDialogsCloseOnEsc_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("invoice") << u"addInvoice"_s;
    QTest::newRow("payment") << u"addPayment"_s;
}

// Each row opens one of the two dialogs while nothing is being saved. escapeFault reports any
// misbehaviour on Esc as text, empty when there is none. The dialog must then close with no
// invoice posted.
void TestInvoiceSection::idleDialogsCloseOnEsc()
{
    QFETCH(QString, dialog);
    Fixture f(demoInvoices(), demoBills());
    QVERIFY(f.open());
    if (dialog == u"addInvoice")
        f.section->findChild<PageToolbar *>()->addButton()->click();
    else
        f.openPayment(4);
    const QString fault = escapeFault(f.dialog(), S(false)(dialog));
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTRY_VERIFY(!ModalDialog::topmost(f.h.window.get()));
    QCOMPARE(f.h.countRequests("POST", u"/patients/9/invoices"_s), 0);
}

// The rows give the test an arabic column, one row per language.
void TestInvoiceSection::cardMenuOpensAtItsButton_data()
{
    MenuChecks::addLanguageRows();
}

// The menu button on invoice 4's card is clicked in each language. faultAfterClick returns text
// describing any way the menu failed to open at the button's End edge.
void TestInvoiceSection::cardMenuOpensAtItsButton()
{
    QFETCH(bool, arabic);
    Fixture f(demoInvoices(), demoBills());
    f.h.session.arabic = arabic;
    QVERIFY(f.open());
    auto *more = f.card(4)->findChild<QToolButton *>(u"invoiceMenuButton"_s);
    const QString fault = MenuChecks::faultAfterClick(more, MenuEdge::End);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// A full application object, since the tab and its dialogs are real widgets.
QTEST_MAIN(TestInvoiceSection)
#include "tst_invoice_section.moc"
