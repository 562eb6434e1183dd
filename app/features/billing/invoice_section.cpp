/*
 * Shows a patient's invoices as one PatientMoneyTab. load fetches the invoices, then the lab
 * bills, stores them in m_invoices and m_labBills, and hands over to finishLoad. Cards are created
 * by makeCard and filled for each record by bindCard; keyOf and shapeOf give the base a record's
 * id and a count of its varying rows. The add, edit and pay actions open the dialogs from
 * invoice_dialogs and, unless cancelled, reload afterwards. Load tickets make only the newest
 * load's result count.
 */
#include "features/billing/invoice_section.h"

#include "core/api/start_task.h"
#include "core/network/http_client.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/session_view.h"
#include "data/server_reads.h"
#include "data/server_writes.h"
#include "features/billing/billing_rules.h"
#include "features/billing/invoice_card.h"

#include <QDate>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The invoices in the order the tab lists them; a long list is read and sorted off the
// interface thread (see fetch).
QList<Invoice> readInvoices(const QJsonValue &reply)
{
    // Serves as fetch's reader: it parses the reply into records, then puts them in the tab's
    // display order.
    return BillingRules::displayOrder(JsonRead::recordList<Invoice>(reply));
}

} // namespace

// The add button's callback starts addInvoice as a detached task. start() runs last, once the base
// and the object name are set.
InvoiceSection::InvoiceSection(qint64 patientId, QWidget *parent)
    : PatientMoneyTab(
        patientId,
        {.name = u"invoices"_s,
         .addButtonName = u"addInvoiceButton"_s,
         .addLabel = u"addInvoice",
         .emptyMessage = u"empty",
         .emptyPicture = u"assets/svg/accounting.svg"_s,
         .groupName = u"invoiceGroup"_s,
         .groupTitleWeight = 700,
         .loadName = "invoices load"},
        [this] { startTask(addInvoice(), "add invoice"); },
        parent)
{
    setObjectName(u"InvoiceSection"_s);
    start();
}

InvoiceSection::~InvoiceSection() = default;

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> InvoiceSection::load(bool silent)
{
    // The spinner shows unless the load is silent and invoices are already listed. For example,
    // load(true) with three invoices on screen keeps them without a spinner; with none listed it
    // still spins.
    const bool spinner = !silent || m_invoices.isEmpty();
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    if (spinner)
        refreshStatus();
    // The guard is checked after every await, because the section can be destroyed while a request
    // is pending; the coroutine then returns without touching members.
    const OwnerGuard guard(this);
    Loaded<Invoice> invoices = co_await fetch(m_api, patientPath(u"/invoices"), {}, &readInvoices);
    if (!guard)
        co_return;
    // The lab bills feed only the board. When they cannot be read the board keeps the ones it
    // showed, rather than counting no lab costs and a net that is too high.
    std::optional<QList<LabBill>> labBills;
    // Lab bills are fetched only when the invoices were read, so a failed invoice read leaves
    // m_labBills as it was.
    if (invoices.value) {
        Loaded<LabBill> bills = co_await fetchRecords<LabBill>(m_api, patientPath(u"/lab-bills"));
        if (!guard)
            co_return;
        labBills = std::move(bills.value);
    }
    // If a later load began while this one waited, this result is dropped entirely, lab bills
    // included, so an older reply never overwrites a newer one.
    if (!m_load.isNewest(ticket))
        co_return;
    if (labBills)
        m_labBills = std::move(*labBills);
    // take hands the loaded invoices over to m_invoices and returns an error to flash when there
    // is one.
    if (const std::optional<ApiException> flash = m_load.take(std::move(invoices), m_invoices))
        showAppFlash(this, *flash);
    finishLoad();
}

void InvoiceSection::refreshStatus()
{
    // The status shows an error only when neither invoices nor lab bills are held. With data on
    // screen, a load error reaches the user as a flash from load instead.
    const bool nothing = m_invoices.isEmpty() && m_labBills.isEmpty();
    std::optional<QString> error;
    if (m_load.error() && nothing)
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, nothing);
}

// --- building --------------------------------------------------------------------------------

QList<int> InvoiceSection::recordsIn(const QString &currency) const
{
    return inCurrency(m_invoices, currency);
}

QWidget *InvoiceSection::makeCard(QWidget *parent)
{
    return new InvoiceCard(parent);
}

void InvoiceSection::bindCard(QWidget *card, int record, const S &s)
{
    // The action callbacks capture a copy of the invoice, so they act on it as bound even after a
    // later load replaces m_invoices.
    const Invoice &invoice = m_invoices.at(record);
    static_cast<InvoiceCard *>(card)
        ->bind(s,
               invoice,
               {[this, invoice] { startTask(editInvoice(invoice), "invoice edit"); },
                [this, invoice] { startTask(addPayment(invoice), "add payment"); }});
}

QString InvoiceSection::keyOf(int record) const
{
    return QString::number(m_invoices.at(record).id);
}

int InvoiceSection::shapeOf(int record) const
{
    // The payment lines, and the payment button while something is owed.
    const Invoice &invoice = m_invoices.at(record);
    // For example, three payments with 50 still owed give 3*2+1 = 7; the same invoice fully paid
    // gives 6. A remaining amount of zero or less counts no button, which matches the early return
    // in addPayment.
    return int(invoice.payments.size()) * 2 + (invoice.remainingAmount <= Money() ? 0 : 1);
}

// --- the dialogs -----------------------------------------------------------------------------

QCoro::Task<> InvoiceSection::addInvoice()
{
    InvoiceFormOptions options;
    options.title = strings()(u"addInvoice");
    co_await openForm(std::move(options), patientPath(u"/invoices"), "POST");
}

QCoro::Task<> InvoiceSection::editInvoice(Invoice invoice)
{
    InvoiceFormOptions options;
    options.title = strings()(u"editInvoice");
    options.total = invoice.totalAmount;
    options.currency = invoice.currency;
    options.paid = invoice.paidAmount;
    // Once anything is paid the currency is locked, since the payments are in that currency.
    options.locked = invoice.paidAmount > Money();
    co_await openForm(std::move(options), u"/invoices/"_s + QString::number(invoice.id), "PUT");
}

QCoro::Task<> InvoiceSection::openForm(InvoiceFormOptions options, QString path, QByteArray verb)
{
    const S s = strings();
    // Without a session, a default MoneyConfig supplies the currency list and the default
    // currency.
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    options.currencies = money.currencies();
    options.defaultCurrency = money.defaultCurrency();
    QPointer<HttpClient> api = m_api;
    const OwnerGuard guard(this);
    InvoiceSubmit send = [api, path, verb](InvoiceDraft draft) {
        const QJsonObject body{{u"total_amount"_s, draft.total.toJson()},
                               {u"currency"_s, draft.currency}};
        // The verb picks a PUT for an edit and a POST for a new invoice; both send the same two
        // fields.
        return submit(api, verb == "PUT" ? Write::put(path, body) : Write::post(path, body));
    };
    const DialogOutcome outcome = co_await showInvoiceFormDialog(this,
                                                                 s,
                                                                 std::move(options),
                                                                 std::move(send));
    // The reload is skipped if the section is gone or the dialog was cancelled; it runs silently
    // only after a confirmed save.
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}

QCoro::Task<> InvoiceSection::addPayment(Invoice invoice)
{
    // A fully paid invoice opens no dialog, since there is nothing left to pay.
    if (invoice.remainingAmount <= Money())
        co_return;
    const S s = strings();
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    QPointer<HttpClient> api = m_api;
    const QString path = u"/invoices/"_s + QString::number(invoice.id) + u"/payments"_s;
    const OwnerGuard guard(this);
    PaymentOptions options;
    // The remaining amount becomes the cap the payment dialog enforces while typing and on save.
    options.maximum = invoice.remainingAmount;
    options.invoiceCurrency = invoice.currency;
    options.currencies = money.currencies();
    PaymentSubmit send = [api, path](Money amount, const QString &currency) {
        // Today at the moment of sending.
        const QJsonObject body{{u"amount"_s, amount.toJson()},
                               {u"date"_s, WireFormat::date(QDate::currentDate())},
                               {u"currency"_s, currency}};
        return submit(api, Write::post(path, body));
    };
    const DialogOutcome outcome = co_await showAddPaymentDialog(this,
                                                                s,
                                                                std::move(options),
                                                                std::move(send));
    // After an unanswered payment the spinner stands until the list shows what was saved.
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}
