// Renders the invoices tab (several currencies: paid, part paid, owed) and its two dialogs with
// their errors, both languages, both themes, wide and narrow, to
// build/<dir>/screenshots/billing for a look by eye. It checks only that each picture was made.

#include "dashboard_harness.h"
#include "test_ui.h"

#include "core/widgets/app_field.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/segmented_button.h"
#include "features/billing/invoice_section.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace {

// Builds one invoice in the shape the tab reads from the server. The remaining amount is always
// total minus paid, so the two can never disagree; for example, 400 and 120.5 give 279.5.
QJsonObject invoiceJson(
    qint64 id, double total, double paid, const QString &currency, const QJsonArray &payments = {})
{
    return QJsonObject{{u"id"_s, id},
                       {u"total_amount"_s, total},
                       {u"paid_amount"_s, paid},
                       {u"currency"_s, currency},
                       {u"remaining_amount"_s, total - paid},
                       {u"payments"_s, payments}};
}

// One payment entry with its id, amount and ISO date text, for an invoice's "payments" array.
QJsonObject payment(qint64 id, double amount, const QString &date)
{
    return QJsonObject{{u"id"_s, id}, {u"amount"_s, amount}, {u"date"_s, date}};
}

// Four invoices across USD and SYP. One is settled by two payments, one is part paid (120.5 of
// 400), one is owed with no payment, and one is settled by a single payment. Invoice 2, the
// part-paid one, is the card that the dialog states act on.
QJsonArray demoInvoices()
{
    return {invoiceJson(1,
                        250,
                        250,
                        u"USD"_s,
                        {payment(1, 150, u"2026-10-03"_s), payment(2, 100, u"2026-11-12"_s)}),
            invoiceJson(2, 400, 120.5, u"USD"_s, {payment(3, 120.5, u"2026-12-01"_s)}),
            invoiceJson(3, 750000, 0, u"SYP"_s),
            invoiceJson(4, 1200000, 1200000, u"SYP"_s, {payment(4, 1200000, u"2026-09-20"_s)})};
}

// One lab bill in each of the two currencies, so that the board's lab figures show in both groups.
QJsonArray demoBills()
{
    return {QJsonObject{{u"id"_s, 1},
                        {u"lab_name"_s, u"Orion"_s},
                        {u"amount"_s, 180},
                        {u"currency"_s, u"USD"_s}},
            QJsonObject{{u"id"_s, 2},
                        {u"lab_name"_s, u"Sham"_s},
                        {u"amount"_s, 2000000},
                        {u"currency"_s, u"SYP"_s}}};
}

} // namespace

class TestBillingGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void render_data();
    void render();
};

// Each state becomes rows that render reads through its state, arabic, dark and width columns.
void TestBillingGallery::render_data()
{
    TestUi::addGalleryRows(
        {u"tab"_s, u"empty"_s, u"invoice-error"_s, u"payment-capped"_s, u"payment-mismatch"_s});
}

void TestBillingGallery::render()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    DashboardHarness h;
    // The theme is set before the section is built so that its widgets come up in it. The end of
    // the row puts light back for whatever runs next.
    AppTheme::apply(dark ? ThemeMode::Dark : ThemeMode::Light);
    h.session.arabic = arabic;
    // In the empty state both endpoints answer with empty arrays, so the tab shows no records at
    // all.
    const bool empty = state == u"empty";
    h.server.on("GET",
                u"/patients/9/invoices"_s,
                ScriptedReply::json(200, empty ? QJsonArray{} : demoInvoices()));
    h.server.on("GET",
                u"/patients/9/lab-bills"_s,
                ScriptedReply::json(200, empty ? QJsonArray{} : demoBills()));
    // The full tab gets a tall window so every card and the board fit in one picture. The dialog
    // states need less.
    const int height = state == u"tab" ? 1700 : 900;
    // Patient 9 matches the two scripted paths, so the section's first load gets the demo data.
    auto *section = h.open<InvoiceSection>(
        width, [](QWidget *w) { return new InvoiceSection(9, w); }, height);
    // The cards must exist before any of them is clicked or pictured.
    QVERIFY(waitForLoad(section));
    // Invoice 2 has 120.5 paid. Setting its total to 100, below that, and saving leaves the dialog
    // open with its below-paid error for the picture.
    if (state == u"invoice-error") {
        // Cards are found by object name and told apart by their invoiceId property.
        for (QWidget *card : section->findChildren<QWidget *>(u"invoiceCard"_s)) {
            if (card->property("invoiceId").toLongLong() == 2)
                card->findChild<QAction *>(u"editInvoiceAction"_s)->trigger();
        }
        ModalDialog *dialog = waitForTopmostDialog(h.window.get());
        QVERIFY(dialog);
        dialog->findChild<AppField *>(u"invoiceTotalField"_s)->setText(u"100"_s);
        dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
    } else if (state.startsWith(u"payment")) {
        for (QWidget *card : section->findChildren<QWidget *>(u"invoiceCard"_s)) {
            if (card->property("invoiceId").toLongLong() == 2)
                qobject_cast<QAbstractButton *>(card->findChild<QWidget *>(u"addPaymentButton"_s))
                    ->click();
        }
        ModalDialog *dialog = waitForTopmostDialog(h.window.get());
        QVERIFY(dialog);
        QLineEdit *amount = dialog->findChild<AppField *>(u"paymentAmountField"_s)->lineEdit();
        amount->setFocus();
        QTest::keyClicks(amount, u"5000"_s);
        // The second currency segment differs from the invoice's USD. Saving with it brings up the
        // currency mismatch message instead of sending a payment.
        if (state == u"payment-mismatch") {
            auto *segments = dialog->findChild<CurrencyPicker *>()->segments();
            QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(1).center());
            dialog->findChild<QAbstractButton *>(u"dialogSave"_s)->click();
        }
    }
    // Gives the dialog, its error and any message time to appear before the window is grabbed.
    QTest::qWait(450);
    // The whole window is grabbed, so a dialog over the tab is in the picture. The check passes
    // only if the picture was written.
    QVERIFY(TestUi::saveRowShot(h.window.get(), u"billing"_s));
    AppTheme::apply(ThemeMode::Light);
}

// A full application object, since the gallery renders widgets.
QTEST_MAIN(TestBillingGallery)
#include "tst_billing_gallery.moc"
