#include "features/billing/invoice_section.h"

#include "core/api/start_task.h"
#include "core/models/json_read.h"
#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/session_view.h"
#include "features/billing/billing_rules.h"
#include "features/billing/invoice_card.h"
#include "features/billing/invoice_dialogs.h"
#include "features/billing/patient_account_board.h"
#include "features/billing/record_fetch.h"
#include "features/home/dashboard_tile.h"

#include <lookup/lookup.h>

#include <QDate>
#include <QJsonObject>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxContentWidth = 1120;

} // namespace

InvoiceSection::InvoiceSection(qint64 patientId, QWidget *parent)
    : QWidget(parent)
    , m_patientId(patientId)
{
    setObjectName(u"InvoiceSection"_s);
    const QWidget *context = parent ? parent : this;
    if (Lookup *found = Lookup::of(context); found && found->has<HttpClient>())
        m_api = found->get<HttpClient>();
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_toolbar = new PageToolbar(
        {.addLabel = strings()(u"addInvoice"), .onAdd = [this] { addInvoice(); }});
    m_toolbar->setObjectName(u"invoicesToolbar"_s);
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addInvoiceButton"_s);
    auto *clamp = new DesktopClamp(m_toolbar, maxContentWidth, QMargins(16, 12, 16, 0), this);
    page->addWidget(clamp);

    m_body = new DesktopScrollBody(maxContentWidth);
    m_body->setObjectName(u"invoicesBody"_s);
    m_content = new QWidget;
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(16);
    m_body->addWidget(m_content);
    m_status = new LoadStatus(m_body, this);
    m_status->setObjectName(u"invoicesStatus"_s);
    m_status->setEmptyPicture(u"assets/svg/accounting.svg"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { startLoad(false); });
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { rebuild(); });
    rebuild();
    if (Lookup *found = Lookup::of(context); found && found->has<DataRefresh>())
        listenForDataChanges(found->get<DataRefresh>(), this);
    startLoad(false);
}

InvoiceSection::~InvoiceSection() = default;

S InvoiceSection::strings() const
{
    return S(m_session ? m_session->isAr() : true);
}

void InvoiceSection::onDataChanged()
{
    startLoad(true);
}

// --- loading ---------------------------------------------------------------------------------

void InvoiceSection::startLoad(bool silent)
{
    startTask(load(silent), "invoices load");
}

QCoro::Task<> InvoiceSection::load(bool silent)
{
    const quint64 serial = ++m_loadSerial;
    if (!silent || m_invoices.isEmpty()) {
        m_loading = true;
        refreshStatus();
    }
    const OwnerGuard guard(this);
    const QString base = u"/patients/"_s + QString::number(m_patientId);
    Loaded<Invoice> invoices = co_await fetchRecords<Invoice>(m_api, base + u"/invoices"_s);
    if (!guard)
        co_return;
    // The lab bills feed only the board. When they cannot be read the board keeps the ones it
    // showed, rather than counting no lab costs and a net that is too high.
    std::optional<QList<LabBill>> labBills;
    if (invoices.records) {
        Loaded<LabBill> bills = co_await fetchRecords<LabBill>(m_api, base + u"/lab-bills"_s);
        if (!guard)
            co_return;
        labBills = std::move(bills.records);
    }
    if (serial != m_loadSerial)
        co_return;
    if (invoices.records) {
        m_invoices = BillingRules::displayOrder(std::move(*invoices.records));
        if (labBills)
            m_labBills = std::move(*labBills);
        m_error.reset();
    } else {
        m_error = invoices.failure;
        if (!m_invoices.isEmpty())
            showAppFlash(this, *invoices.failure);
    }
    m_loading = false;
    rebuild();
    Q_EMIT loadFinished();
}

void InvoiceSection::refreshStatus()
{
    const bool nothing = m_invoices.isEmpty() && m_labBills.isEmpty();
    std::optional<QString> error;
    if (m_error && nothing)
        error = appErrorMessage(*m_error);
    m_status->setState(m_loading, error, nothing);
}

// --- building --------------------------------------------------------------------------------

void InvoiceSection::rebuild()
{
    const S s = strings();
    if (PageAddButton *add = m_toolbar->addButton()) {
        add->setText(s(u"addInvoice"));
        add->setAccessibleName(s(u"addInvoice"));
    }
    m_status->setEmptyMessage(s(u"empty"));
    m_status->setRetryLabel(s(u"retry"));
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList currencies = (m_session ? m_session->money() : MoneyConfig()).currencies();
    m_contentColumn->addWidget(
        new PatientAccountBoard(s, m_invoices, m_labBills, currencies, m_content));
    for (const QString &currency : currencies) {
        if (QWidget *shown = group(s, currency, m_content))
            m_contentColumn->addWidget(shown);
    }
    refreshStatus();
}

QWidget *InvoiceSection::group(const S &s, const QString &currency, QWidget *parent)
{
    QList<Invoice> inCurrency;
    for (const Invoice &invoice : std::as_const(m_invoices)) {
        if (invoice.currency == currency)
            inCurrency.append(invoice);
    }
    if (inCurrency.isEmpty())
        return nullptr;
    auto *box = new QWidget(parent);
    box->setObjectName(u"invoiceGroup"_s);
    box->setProperty("currency", currency);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *title = new StartLabel(currencySection(s, currency), box);
    title->setFont(AppFont::cairo(16, 700));
    setTextRole(title, TextRole::Heading);
    column->addWidget(title);
    for (const Invoice &invoice : std::as_const(inCurrency))
        column->addWidget(makeInvoiceCard(s,
                                          invoice,
                                          {[this, invoice] { editInvoice(invoice); },
                                           [this, invoice] { addPayment(invoice); }},
                                          box));
    return box;
}

// --- the dialogs -----------------------------------------------------------------------------

QCoro::Task<> InvoiceSection::addInvoice()
{
    const S s = strings();
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    QPointer<HttpClient> api = m_api;
    const QString path = u"/patients/"_s + QString::number(m_patientId) + u"/invoices"_s;
    const OwnerGuard guard(this);
    // Named, not braced inside the co_await: g++ 12 would destroy such a temporary twice.
    InvoiceFormOptions options;
    options.title = s(u"addInvoice");
    options.currencies = money.currencies();
    options.defaultCurrency = money.defaultCurrency();
    InvoiceSubmit submit = [api, path](InvoiceDraft draft) -> QCoro::Task<> {
        if (!api)
            throw unreachable();
        const QJsonObject body{{u"total_amount"_s, draft.total}, {u"currency"_s, draft.currency}};
        co_await api->post(path, body);
    };
    const DialogOutcome outcome = co_await showInvoiceFormDialog(this,
                                                                 s,
                                                                 std::move(options),
                                                                 std::move(submit));
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}

QCoro::Task<> InvoiceSection::editInvoice(Invoice invoice)
{
    const S s = strings();
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    QPointer<HttpClient> api = m_api;
    const QString path = u"/invoices/"_s + QString::number(invoice.id);
    const OwnerGuard guard(this);
    InvoiceFormOptions options;
    options.title = s(u"editInvoice");
    options.total = invoice.totalAmount;
    options.currency = invoice.currency;
    options.paid = invoice.paidAmount;
    options.locked = invoice.paidAmount > 0;
    options.currencies = money.currencies();
    options.defaultCurrency = money.defaultCurrency();
    InvoiceSubmit submit = [api, path](InvoiceDraft draft) -> QCoro::Task<> {
        if (!api)
            throw unreachable();
        const QJsonObject body{{u"total_amount"_s, draft.total}, {u"currency"_s, draft.currency}};
        co_await api->put(path, body);
    };
    const DialogOutcome outcome = co_await showInvoiceFormDialog(this,
                                                                 s,
                                                                 std::move(options),
                                                                 std::move(submit));
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}

QCoro::Task<> InvoiceSection::addPayment(Invoice invoice)
{
    if (invoice.remainingAmount <= 0)
        co_return;
    const S s = strings();
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    QPointer<HttpClient> api = m_api;
    const QString path = u"/invoices/"_s + QString::number(invoice.id) + u"/payments"_s;
    const OwnerGuard guard(this);
    PaymentOptions options;
    options.maximum = invoice.remainingAmount;
    options.invoiceCurrency = invoice.currency;
    options.currencies = money.currencies();
    PaymentSubmit submit = [api, path](double amount, QString currency) -> QCoro::Task<> {
        if (!api)
            throw unreachable();
        // Today at the moment of sending.
        const QJsonObject body{{u"amount"_s, amount},
                               {u"date"_s, WireFormat::date(QDate::currentDate())},
                               {u"currency"_s, currency}};
        co_await api->post(path, body);
    };
    const DialogOutcome outcome = co_await showAddPaymentDialog(this,
                                                                s,
                                                                std::move(options),
                                                                std::move(submit));
    // After an unanswered payment the spinner stands until the list shows what was saved.
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}
