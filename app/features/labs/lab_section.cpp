/*
 * Builds a patient's lab-bills tab on top of PatientMoneyTab, overriding its hooks for loading,
 * status, grouping by currency and making, binding and keying cards over m_labBills and
 * m_invoices. load reads the bills, then the invoices, then the known lab names, and keeps the
 * result only if no newer load began meanwhile. Adding and editing go through openDialog, which
 * builds the dialog options and a submit function that posts or puts the bill and notes the stored
 * lab name in a shared slot; a reload follows unless the dialog was cancelled. Deleting asks for
 * confirmation, sends a remove and reloads unless the write failed.
 */
#include "features/labs/lab_section.h"

#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "data/server_reads.h"
#include "data/server_writes.h"
#include "features/billing/billing_rules.h"
#include "features/common/dashboard_glyphs.h"
#include "features/labs/lab_bill_dialog.h"
#include "features/labs/lab_rules.h"

#include <QAction>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr Glyph flaskGlyph{0xEA4B}; // science
constexpr Glyph moreGlyph{0xE5D4};
constexpr Glyph deleteGlyph{0xE872};

// The same body serves adding (POST) and editing (PUT); the date goes out in WireFormat's date
// form.
QJsonObject billBody(const LabBillDraft &draft)
{
    return QJsonObject{{u"lab_name"_s, draft.labName},
                       {u"amount"_s, draft.amount.toJson()},
                       {u"currency"_s, draft.currency},
                       {u"date"_s, WireFormat::date(draft.date)}};
}

// One lab bill: a flask on a gold tile, the lab's name over the date, the amount in red and the
// menu with edit and delete. Made once with all its controls, then shown for one bill after
// another by bind().
class LabBillCard final : public SoftCard
{
public:
    // Every control is created here once; the menu texts, the button icon and the date colour are
    // set in bind instead, so each bind picks up the current strings and theme.
    explicit LabBillCard(QWidget *parent)
        : SoftCard(parent)
    {
        setObjectName(u"labBillCard"_s);
        auto *line = new QHBoxLayout;
        line->setSpacing(12);
        auto *tile = new QLabel(this);
        tile->setFixedSize(36, 36);
        tile->setAlignment(Qt::AlignCenter);
        // The pixmap is drawn at the label's device pixel ratio so the glyph stays sharp on
        // high-density screens.
        tile->setPixmap(glyphIcon(flaskGlyph, QColor::fromRgba(AppPalette::darkGold), 20)
                            .pixmap(QSize(20, 20), tile->devicePixelRatioF()));
        tile->setStyleSheet(u"background: %1; border-radius: 10px;"_s.arg(
            AppPalette::withOpacity(AppPalette::gold, 0.16).name(QColor::HexArgb)));
        line->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_name = new QLabel(this);
        m_name->setTextFormat(Qt::PlainText);
        m_name->setObjectName(u"labBillName"_s);
        m_name->setFont(AppFont::cairo(15, 800));
        setTextRole(m_name, TextRole::Body);
        texts->addWidget(m_name);
        m_date = new QLabel(this);
        m_date->setTextFormat(Qt::PlainText);
        m_date->setFont(AppFont::cairo(12, 400));
        texts->addWidget(m_date);
        line->addLayout(texts, 1);
        m_amount = new QLabel(this);
        m_amount->setTextFormat(Qt::PlainText);
        m_amount->setObjectName(u"labBillAmount"_s);
        m_amount->setFont(AppFont::cairo(15, 800));
        m_amount->setStyleSheet(u"color: %1;"_s.arg(QColor::fromRgba(BillingRules::red).name()));
        line->addWidget(m_amount);
        m_more = new QToolButton(this);
        m_more->setObjectName(u"labBillMenuButton"_s);
        m_more->setFixedSize(44, 44);
        m_more->setAutoRaise(true);
        m_menu = new AppMenu(m_more);
        m_menu->setObjectName(u"labBillMenu"_s);
        m_edit = m_menu->addAction(QString());
        m_edit->setObjectName(u"editLabBillAction"_s);
        m_remove = m_menu->addAction(glyphIcon(deleteGlyph, QColor::fromRgba(AppPalette::red), 18),
                                     QString());
        m_remove->setObjectName(u"deleteLabBillAction"_s);
        AppMenu::markDestructive(m_remove);
        // The actions call whatever callbacks the last bind stored, so rebinding changes what edit
        // and delete do without reconnecting; before the first bind they do nothing.
        connect(m_edit, &QAction::triggered, this, [this] {
            if (m_onEdit)
                m_onEdit();
        });
        connect(m_remove, &QAction::triggered, this, [this] {
            if (m_onDelete)
                m_onDelete();
        });
        connect(m_more, &QAbstractButton::clicked, m_menu, [this] {
            popupAtButton(m_menu, m_more, MenuEdge::End);
        });
        line->addWidget(m_more);
        contentLayout()->addLayout(line);
    }

    void bind(const S &s,
              const LabBill &bill,
              std::function<void()> onEdit,
              std::function<void()> onDelete)
    {
        m_onEdit = std::move(onEdit);
        m_onDelete = std::move(onDelete);
        setProperty("billId", bill.id);
        m_name->setText(bill.labName);
        m_date->setText(bill.date.value_or(QString()));
        // The style sheet is replaced only when the light or dark choice changed it, since setting
        // one restyles the label even when the text is the same.
        const QString dateSheet = u"color: %1;"_s.arg(
            QColor::fromRgba(AppColors::isDark(this) ? AppPalette::paleGrey : AppPalette::greyGreen)
                .name());
        if (m_date->styleSheet() != dateSheet)
            m_date->setStyleSheet(dateSheet);
        // The label shows moneyShownText's form of the amount while moneyText's form is kept in
        // the "figure" property.
        m_amount->setText(moneyShownText(s, bill.amount, bill.currency));
        m_amount->setProperty("figure", moneyText(s, bill.amount, bill.currency));
        m_more->setIcon(glyphIcon(moreGlyph, AppColors::fgMuted(this), 22));
        m_more->setToolTip(s(u"more"));
        m_more->setAccessibleName(s(u"more"));
        m_edit->setText(s(u"edit"));
        m_remove->setText(s(u"delete"));
    }

private:
    QLabel *m_name = nullptr;
    QLabel *m_date = nullptr;
    QLabel *m_amount = nullptr;
    QToolButton *m_more = nullptr;
    AppMenu *m_menu = nullptr;
    QAction *m_edit = nullptr;
    QAction *m_remove = nullptr;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
};

} // namespace

// The add button starts addBill as a task; start() runs only after the object name is set.
LabSection::LabSection(qint64 patientId, QWidget *parent)
    : PatientMoneyTab(
        patientId,
        {.name = u"labs"_s,
         .addButtonName = u"addLabBillButton"_s,
         .addLabel = u"addLabBill",
         .emptyMessage = u"noPatientLabs",
         .emptyPicture = QString(),
         .groupName = u"labGroup"_s,
         .groupTitleWeight = 800,
         .loadName = "lab bills load"},
        [this] { startTask(addBill(), "add lab bill"); },
        parent)
{
    setObjectName(u"LabSection"_s);
    start();
}

LabSection::~LabSection() = default;

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> LabSection::load(bool silent)
{
    // The ticket marks this load so the isNewest check below can drop its result if another load
    // began meanwhile; only a non-silent load refreshes the status at once.
    const PageLoad::Ticket ticket = m_load.begin(!silent);
    if (!silent)
        refreshStatus();
    // The guard is checked after every await because the tab may be destroyed while a request is
    // out, and its members must not be touched then.
    const OwnerGuard guard(this);
    Loaded<LabBill> bills = co_await fetchRecords<LabBill>(m_api, patientPath(u"/lab-bills"));
    if (!guard)
        co_return;
    // The invoices feed only the board; without them it keeps the ones it had.
    Loaded<Invoice> invoices = co_await fetchRecords<Invoice>(m_api, patientPath(u"/invoices"));
    if (!guard)
        co_return;
    // Reading the names inside each load keeps the dialog's suggestions current with every reload.
    co_await loadNames();
    // A newer load has started since (a deletion's, say): an older list could bring a deleted
    // bill back.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    // take puts the bills into m_labBills and hands back an error, which is flashed.
    if (const std::optional<ApiException> flash = m_load.take(std::move(bills), m_labBills))
        showAppFlash(this, *flash);
    if (invoices.value)
        m_invoices = std::move(*invoices.value);
    finishLoad();
}

// m_api is copied into a QPointer first, so the request is skipped when no client is there. An
// ApiException or a reply that is not a list leaves the old names as they were.
QCoro::Task<> LabSection::loadNames()
{
    const OwnerGuard guard(this);
    QPointer<HttpClient> api = m_api;
    std::optional<QStringList> names;
    try {
        if (api)
            names = LabRules::labNames(co_await api->get(u"/labs"_s));
    } catch (const ApiException &) {
        // The names only help typing: without them the user types the whole name.
    }
    if (guard && names)
        m_knownNames = std::move(*names);
}

// The error is shown only when no bills are held, so a failed reload keeps the old cards on
// screen; the last argument is true only when both bills and invoices are empty.
void LabSection::refreshStatus()
{
    std::optional<QString> error;
    if (m_load.error() && m_labBills.isEmpty())
        error = appErrorMessage(*m_load.error());
    m_status->setState(m_load.isLoading(), error, m_labBills.isEmpty() && m_invoices.isEmpty());
}

// --- building --------------------------------------------------------------------------------

QList<int> LabSection::recordsIn(const QString &currency) const
{
    return inCurrency(m_labBills, currency);
}

QWidget *LabSection::makeCard(QWidget *parent)
{
    return new LabBillCard(parent);
}

void LabSection::bindCard(QWidget *card, int record, const S &s)
{
    // The bill is copied into both callbacks, so edit and delete act on the bill as it was bound
    // even if m_labBills is reloaded before the menu is used.
    const LabBill &bill = m_labBills.at(record);
    static_cast<LabBillCard *>(card)->bind(
        s,
        bill,
        [this, bill] { startTask(editBill(bill), "lab bill edit"); },
        [this, bill] { startTask(deleteBill(bill), "lab bill deletion"); });
}

QString LabSection::keyOf(int record) const
{
    // The key is the bill's id, so a card follows its bill rather than its place in the list.
    return QString::number(m_labBills.at(record).id);
}

int LabSection::shapeOf(int) const
{
    // A bill's card is one line of figures whatever it holds.
    return 0;
}

// --- adding, editing, deleting ---------------------------------------------------------------

QCoro::Task<> LabSection::addBill()
{
    const OwnerGuard guard(this);
    // A Saved outcome reloads silently; any other outcome that is not Cancelled reloads with
    // loading shown.
    const DialogOutcome outcome = co_await openDialog(strings()(u"addLabBill"), std::nullopt);
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}

QCoro::Task<> LabSection::editBill(LabBill bill)
{
    const OwnerGuard guard(this);
    const DialogOutcome outcome = co_await openDialog(strings()(u"editLabBill"), bill);
    if (guard && outcome != DialogOutcome::Cancelled)
        co_await load(outcome == DialogOutcome::Saved);
}

QCoro::Task<DialogOutcome> LabSection::openDialog(QString title, std::optional<LabBill> bill)
{
    const OwnerGuard guard(this);
    // The names are read here only when none are known yet, for example after the load's request
    // for them failed; a tab destroyed meanwhile yields Cancelled so the caller does nothing.
    if (m_knownNames.isEmpty()) {
        co_await loadNames();
        if (!guard)
            co_return DialogOutcome::Cancelled;
    }
    // Without a session the currencies and default currency come from a default MoneyConfig.
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    LabBillDialogOptions options;
    options.title = std::move(title);
    options.knownNames = m_knownNames;
    options.currencies = money.currencies();
    options.defaultCurrency = money.defaultCurrency();
    QString path = patientPath(u"/lab-bills");
    bool editing = false;
    if (bill) {
        options.labName = bill->labName;
        options.amount = bill->amount;
        options.currency = bill->currency;
        options.date = WireFormat::parseDate(bill->date.value_or(QString()));
        // An edit is sent as a PUT to "/lab-bills/<id>" rather than the patient's path; an add is
        // a POST to the patient's path.
        path = u"/lab-bills/"_s + QString::number(bill->id);
        editing = true;
    }
    QPointer<HttpClient> api = m_api;
    // The lab of a stored bill is known from then on, even when the names are not read again.
    auto stored = std::make_shared<std::optional<QString>>();
    // The function captures the client, path and mode by value and not this, and sendBill is
    // static, so a send does not reach into the tab.
    LabBillSubmit send = [api, stored, path, editing](const LabBillDraft &draft) {
        const QJsonObject body = billBody(draft);
        return sendBill(api,
                        editing ? Write::put(path, body) : Write::post(path, body),
                        draft.labName,
                        stored);
    };
    const DialogOutcome outcome = co_await showLabBillDialog(this,
                                                             strings(),
                                                             std::move(options),
                                                             std::move(send));
    // A newly stored lab, compared ignoring case, is appended: after saving "Acme" with no "acme"
    // known, the next dialog offers "Acme" without reading "/labs" again.
    if (guard && *stored && !LabRules::isKnown(**stored, m_knownNames))
        m_knownNames.append(**stored);
    co_return outcome;
}

QCoro::Task<Submitted> LabSection::sendBill(QPointer<HttpClient> api,
                                            Write write,
                                            QString labName,
                                            std::shared_ptr<std::optional<QString>> stored)
{
    // The name is recorded only when the write is reported saved; a failed or unanswered send
    // leaves the slot as it was.
    Submitted sent = co_await submit(std::move(api), std::move(write));
    if (sent.saved())
        *stored = std::move(labName);
    co_return sent;
}

QCoro::Task<> LabSection::deleteBill(LabBill bill)
{
    // The strings are taken before any await, so the dialog and reports use the language in force
    // when the deletion began.
    const S s = strings();
    const OwnerGuard guard(this);
    ConfirmOptions confirm;
    confirm.title = s(u"deleteLabBill");
    confirm.message = s(u"confirmDeleteLabBill");
    confirm.confirmLabel = s(u"delete");
    confirm.cancelLabel = s(u"cancel");
    confirm.destructive = true;
    const bool confirmed = co_await confirmAction(this, std::move(confirm));
    // A cancelled confirmation or a destroyed tab ends here with no request sent.
    if (!guard || !confirmed)
        co_return;
    Write write = Write::remove(u"/lab-bills/"_s + QString::number(bill.id));
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    // Sent but not answered: the bill may be gone; the list shows what the server holds.
    if (reportWrite(this, sent, s) != WriteResult::Failed)
        co_await load(false);
}
