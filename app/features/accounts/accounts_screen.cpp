/*
 * The accounts page: a heading, a toolbar with the currency filter, period, range buttons and add
 * button, and a recycled list behind a LoadStatus. Picking a period, day or currency updates
 * m_range or m_currency and starts m_load. load() fetches "/analytics", keeps only the newest
 * reply, and hands it to rebuildContent, which rebuilds the AccountsRules rows only when the
 * reply, the shown currencies or the language changed. The list calls back through bindRow and
 * rowHeight, which read m_rows, m_shownData and m_expanded together. Writes go through the dialogs
 * and then afterWrite reloads; after a possibly saved write, m_verifying keeps the spinner up and
 * blocks adding until the reply arrives.
 */
#include "features/accounts/accounts_screen.h"

#include "core/api/start_task.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/page_writes.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "data/server_reads.h"
#include "features/accounts/accounts_dialogs.h"
#include "features/accounts/accounts_sections.h"
#include "features/analytics/analytics_rules.h"
#include "features/common/dashboard_glyphs.h"
#include "features/common/list_page.h"

#include "lookup/lookup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Caps both the toolbar's clamp and the list's column.
constexpr int maxContentWidth = 1120;
// Room around the column: wide, and narrow.
constexpr QMargins widePadding{28, 20, 28, 32};
constexpr QMargins narrowPadding{16, 12, 16, 28};

// String-table keys of the period dropdown's labels. Custom, and any value outside the switch,
// gets the custom label.
QString periodKey(AccountsRules::Period period)
{
    switch (period) {
    case AccountsRules::Period::today:
        return u"today"_s;
    case AccountsRules::Period::week:
        return u"thisWeek"_s;
    case AccountsRules::Period::month:
        return u"thisMonth"_s;
    case AccountsRules::Period::custom:
        break;
    }
    return u"customRange"_s;
}

} // namespace

// Starts on the current month until a period or day is picked.
AccountsScreen::AccountsScreen(QWidget *parent)
    : QWidget(parent)
    , m_range(AccountsRules::applyPeriod(Period::month, QDate::currentDate(), {}))
{
    setObjectName(u"AccountsScreen"_s);
    // Services are looked up from the parent when there is one, else from the page itself.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    m_title = ListPage::addHeading(this, m_page, u"accountsTitle"_s);
    // Runs before the list and status exist. It makes the range buttons that refreshRange writes
    // to, and skips refreshStatus while m_status is null.
    rebuildToolbar();

    buildList();
    // The status wraps the list, so it shows the spinner or the error in the list's place.
    m_status = new LoadStatus(m_list, this);
    m_status->setObjectName(u"accountsStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    m_page->addWidget(m_status, 1);

    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    // Works while focus is anywhere inside the page, not only on the page widget itself.
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { m_load.start(); });

    if (m_session) {
        connect(m_session, &SessionView::changed, this, [this] {
            // Another clinic may not keep the chosen currency: all of its currencies then.
            const bool kept = !m_currency || m_session->money().currencies().contains(*m_currency);
            if (!kept)
                m_currency.reset();
            rebuildToolbar();
            // Measured heights are dropped, since the language and currency labels the rows are
            // measured with may have changed.
            AccountsRowHeights::clear();
            rebuildContent();
            // Reloads only when the filter was dropped, because the query changes. Otherwise the
            // same reply is shown again under the new labels.
            if (!kept)
                m_load.start();
        });
    }
    // Before any reply this leaves the list empty and shows the spinner.
    rebuildContent();
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

AccountsScreen::~AccountsScreen() = default;

S AccountsScreen::strings() const
{
    // Without a session, S is built with true, as though isAr() were true.
    return S(m_session ? m_session->isAr() : true);
}

// --- the period and the filter ---------------------------------------------------------------

void AccountsScreen::applyPeriod(Period period)
{
    // Custom keeps the range as it was, and only brings up the range row.
    m_period = period;
    m_range = AccountsRules::applyPeriod(period, QDate::currentDate(), m_range);
    refreshRange();
    m_load.start();
}

void AccountsScreen::setCurrencyFilter(std::optional<QString> currency)
{
    m_currency = std::move(currency);
    // Keeps the dropdown in step when the filter is set from somewhere other than the dropdown
    // itself.
    if (auto *box = m_toolbar->findChild<PageFilterDropdown *>(u"currencyDropdown"_s))
        box->setSelected(m_currency.value_or(QString()));
    m_load.start();
}

QCoro::Task<> AccountsScreen::pickDay(RangeEnd end)
{
    const bool from = end == RangeEnd::From;
    const AccountsRules::PickerBounds bounds = from ? AccountsRules::fromBounds(m_range)
                                                    : AccountsRules::toBounds(m_range);
    // The picker may outlive the page. After the await, a false guard means the page is gone and
    // nothing of it is touched.
    const OwnerGuard guard(this);
    PickDateOptions options;
    options.first = bounds.first;
    options.initial = bounds.initial;
    options.last = bounds.last;
    const std::optional<QDate> picked = co_await pickDate(this, options);
    if (!guard || !picked)
        co_return;
    // A picked day always turns the period to custom, so the range row stays visible with the new
    // day.
    m_range = from ? AccountsRules::withFrom(m_range, *picked)
                   : AccountsRules::withTo(m_range, *picked);
    m_period = Period::custom;
    refreshRange();
    m_load.start();
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> AccountsScreen::load(bool silent)
{
    // A silent reload keeps the shown figures in place. The first load, with nothing shown yet,
    // always gets the spinner.
    const bool spinner = !silent || !m_data;
    // Each load takes a ticket, so that isNewest can later tell whether a newer load has started.
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    if (spinner)
        refreshStatus();
    const OwnerGuard guard(this);
    LoadedObject figures = co_await fetchObject(m_api,
                                                u"/analytics"_s,
                                                GetOptions(
                                                    AccountsRules::query(m_range, m_currency)));
    // A load for another period or currency has started since: its reply is the one that
    // matches the toolbar.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    // m_load.take stores the reply into m_data; an error it hands back is shown as a flash.
    if (const std::optional<ApiException> flash = m_load.take(std::move(figures), m_data))
        showAppFlash(this, *flash);
    // Any newest reply ends verification, lifting the spinner that afterWrite raised.
    m_verifying = false;
    rebuildContent();
    Q_EMIT loadFinished();
}

void AccountsScreen::refreshStatus()
{
    std::optional<QString> error;
    // The error fills the status only when there is nothing to show; with data on screen the flash
    // from load() reports it instead.
    if (m_load.error() && !m_data)
        error = appErrorMessage(*m_load.error());
    // While a write that may have been saved is checked, nothing else can be entered.
    m_status->setState((m_load.isLoading() && !m_data) || m_verifying, error, false);
    // While verifying, the add button is disabled, and addExpense also returns early.
    if (m_toolbar && m_toolbar->addButton())
        m_toolbar->addButton()->setEnabled(!m_verifying);
}

// --- the toolbar and the range ---------------------------------------------------------------

void AccountsScreen::rebuildToolbar()
{
    // Called again on each session change, since the currencies and labels may differ.
    const S s = strings();
    if (m_title)
        m_title->setText(s(u"accounts"));
    QList<QWidget *> filters;
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    // The filter appears only for a clinic with more than one currency. Its empty first option
    // stands for all currencies.
    if (!money.singleCurrency()) {
        QList<QString> options{QString()};
        options.append(money.currencies());
        auto *currencyBox = PageFilterDropdown::create<QString>(
            m_currency.value_or(QString()),
            options,
            [this](const QString &code) {
                return code.isEmpty() ? strings()(u"all") : currencyLabel(strings(), code);
            },
            [this](const QString &code) {
                // The empty option clears the filter.
                setCurrencyFilter(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
            },
            QIcon(),
            s(u"currency"));
        currencyBox->setObjectName(u"currencyDropdown"_s);
        filters.append(currencyBox);
    }
    // The period dropdown's values are the enum as int, and are cast back when picked.
    auto *periodBox = PageFilterDropdown::create<int>(
        int(m_period),
        {int(Period::today), int(Period::week), int(Period::month), int(Period::custom)},
        [this](const int &period) { return strings()(periodKey(Period(period))); },
        [this](const int &period) { applyPeriod(Period(period)); },
        QIcon(),
        s(u"date"));
    periodBox->setObjectName(u"periodDropdown"_s);
    filters.append(periodBox);

    // The range row is rebuilt with the toolbar and becomes its trailing widget.
    auto *toolbar = new PageToolbar({.addLabel = s(u"addExpense"),
                                     .onAdd = [this] { startTask(addExpense(), "add expense"); },
                                     .search = nullptr,
                                     .filters = filters,
                                     .trailing = buildRangeRow()});
    toolbar->setObjectName(u"accountsToolbar"_s);
    if (toolbar->addButton())
        toolbar->addButton()->setObjectName(u"addExpenseButton"_s);
    auto *clamp = new DesktopClamp(toolbar, maxContentWidth, QMargins(16, 12, 16, 0), this);
    // The new clamp takes the old one's place in the layout. The old one is hidden at once and
    // deleted later by the event loop, along with its old buttons.
    if (m_toolbarClamp) {
        delete m_page->replaceWidget(m_toolbarClamp, clamp);
        m_toolbarClamp->hide();
        m_toolbarClamp->deleteLater();
    } else {
        m_page->addWidget(clamp);
    }
    m_toolbarClamp = clamp;
    m_toolbar = toolbar;
    // Sets the new range buttons' text and the period dropdown's selection.
    refreshRange();
    if (m_status)
        refreshStatus();
}

QWidget *AccountsScreen::buildRangeRow()
{
    // New buttons on each rebuild; the pointers move to them, and the old ones go with the old
    // toolbar.
    m_rangeRow = new QWidget;
    m_rangeRow->setObjectName(u"customRangeRow"_s);
    auto *row = new QHBoxLayout(m_rangeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_fromButton = new OutlineBtn(QString(), AppIconKind::Calendar, m_rangeRow);
    m_fromButton->setObjectName(u"fromButton"_s);
    connect(m_fromButton, &QAbstractButton::clicked, this, [this] {
        startTask(pickDay(RangeEnd::From), "accounts range picker");
    });
    m_toButton = new OutlineBtn(QString(), AppIconKind::Calendar, m_rangeRow);
    m_toButton->setObjectName(u"toButton"_s);
    connect(m_toButton, &QAbstractButton::clicked, this, [this] {
        startTask(pickDay(RangeEnd::To), "accounts range picker");
    });
    row->addWidget(m_fromButton);
    row->addWidget(m_toButton);
    row->addStretch(1);
    return m_rangeRow;
}

void AccountsScreen::refreshRange()
{
    // The visible label wraps the day in a left-to-right run, while the accessible name keeps the
    // plain day without marks.
    const S s = strings();
    // The day as one left-to-right run, so that an Arabic label keeps its digits in order.
    const auto label = [&s](OutlineBtn *button, QStringView key, QDate day) {
        button->setText(s(key) + u' ' + AnalyticsRules::leftToRight(WireFormat::date(day)));
        button->setAccessibleName(s(key) + u' ' + WireFormat::date(day));
    };
    label(m_fromButton, u"from", m_range.from);
    label(m_toButton, u"to", m_range.to);
    // The from and to buttons show only for a custom period.
    m_rangeRow->setVisible(m_period == Period::custom);
    if (auto *box = m_toolbar->findChild<PageFilterDropdown *>(u"periodDropdown"_s))
        box->setSelected(int(m_period));
}

// --- the content -----------------------------------------------------------------------------

void AccountsScreen::buildList()
{
    // One maker per kind of row, in the order of AccountsRules::Row::Kind.
    RecycledList::Rows rows;
    // kind() returns int(Row::Kind) as the index into make, so this order must match the enum;
    // bindRow's casts depend on it.
    rows.make = {[](QWidget *parent) -> QWidget * { return new AccountsBoardRow(parent); },
                 [](QWidget *parent) -> QWidget * { return new AccountsHeadingRow(parent); },
                 [this](QWidget *parent) -> QWidget * { return makeLine(parent); },
                 [this](QWidget *parent) -> QWidget * { return makeLabGroup(parent); },
                 [](QWidget *parent) -> QWidget * { return new AccountsEmptyRow(parent); }};
    rows.kind = [this](int index) { return int(m_rows.at(index).kind); };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    m_list = new RecycledList(std::move(rows));
    m_list->setObjectName(u"accountsBody"_s);
    // Takes this page so it can measure against the page's rows.
    m_heights = std::make_unique<AccountsRowHeights>(this);
    m_watcher = new DesktopWidthWatcher(this);
    // Moving between wide and narrow changes the padding.
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { placeColumn(); });
    // The viewport's own size: the list's is told before the viewport follows it.
    m_list->viewport()->installEventFilter(this);
    placeColumn();
}

// The column of a page body: at most 1120 wide, centred, padded.
void AccountsScreen::placeColumn()
{
    // Viewport 1400 wide: room = 1400 - 56 = 1344 and spare = 224, so both sides get 28 + 112 =
    // 140. An odd spare gives the extra pixel to the right.
    const bool wide = m_watcher->isWide();
    const QMargins padding = wide ? widePadding : narrowPadding;
    const int room = m_list->viewport()->width() - padding.left() - padding.right();
    // Narrow layouts are not centred; they use the whole width inside the padding.
    const int spare = wide ? std::max(0, room - maxContentWidth) : 0;
    const QMargins margins(padding.left() + spare / 2,
                           padding.top(),
                           padding.right() + spare - spare / 2,
                           padding.bottom());
    m_list->setMargins(margins);
}

bool AccountsScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Resizes of the viewport re-centre the column. The event is still passed on.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        placeColumn();
    return QWidget::eventFilter(watched, event);
}

QWidget *AccountsScreen::makeLine(QWidget *parent)
{
    auto *line = new AccountsLineRow(parent);
    // The signal carries the id and the summary the confirmation names; the deletion then runs as
    // its own task.
    connect(line, &AccountsLineRow::deleteRequested, this, [this](qint64 id, const QString &expense) {
        startTask(deleteExpense(id, expense), "expense deletion");
    });
    return line;
}

QWidget *AccountsScreen::makeLabGroup(QWidget *parent)
{
    auto *group = new LabGroupView(parent);
    connect(group, &LabGroupView::toggled, this, [this](const QString &key) {
        // Open state is kept by group key rather than on the row, so it survives rows being
        // recycled and rebuilt.
        m_expanded = AccountsRules::toggled(m_expanded, key);
        // The group's height changes: the rows are placed again, the view kept where it is.
        m_list->setCount(int(m_rows.size()));
    });
    connect(group, &LabGroupView::settle, this, [this](const AccountsRules::LabGroup &g) {
        startTask(settleLab(g), "lab settlement");
    });
    return group;
}

void AccountsScreen::bindRow(QWidget *widget, int index)
{
    using Kind = AccountsRules::Row::Kind;
    // The static casts below hold because each row was made by the maker at the index of its kind.
    const AccountsRules::Row &row = m_rows.at(index);
    const S s = strings();
    switch (row.kind) {
    case Kind::board:
        // Boards read their figures from the reply the rows were built from.
        static_cast<AccountsBoardRow *>(widget)->bind(s, m_shownData, row);
        break;
    case Kind::heading:
        static_cast<AccountsHeadingRow *>(widget)->bind(s, row);
        break;
    case Kind::empty:
        static_cast<AccountsEmptyRow *>(widget)->bind(s, row);
        break;
    case Kind::line:
        static_cast<AccountsLineRow *>(widget)->bind(s, row);
        break;
    case Kind::labGroup:
        // The group opens as it was last toggled, looked up by its key.
        static_cast<LabGroupView *>(widget)->bind(s, row, m_expanded.contains(row.group.key));
        break;
    }
}

int AccountsScreen::rowHeight(int index, int width)
{
    const AccountsRules::Row &row = m_rows.at(index);
    // Only a lab group can be open; for every other kind open stays false.
    const bool open = row.kind == AccountsRules::Row::Kind::labGroup
                      && m_expanded.contains(row.group.key);
    // m_textWidths holds one slot per row. It is sized in rebuildContent together with m_rows, so
    // index is always valid for both.
    return m_heights->height(strings(), m_shownData, row, open, width, m_textWidths[index]);
}

void AccountsScreen::rebuildContent()
{
    const S s = strings();
    m_status->setRetryLabel(s(u"retry"));
    // Without a reply, an empty object. It is also what m_shownData holds while no rows are shown.
    const QJsonObject data = m_data.value_or(QJsonObject());
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    const QStringList currencies = AccountsRules::shownCurrencies(money, m_currency);
    // The same reply in the same language: the rows on show stay as they are.
    const bool same = m_data && !m_rows.isEmpty() && data == m_shownData
                      && currencies == m_shownCurrencies && s.isAr() == m_shownArabic;
    // The list comes out from behind the spinner before it takes its rows: shown, it has its
    // width on screen, and the rows are measured and bound once, at that width. Without a reply
    // it holds no rows, since it is not shown then.
    refreshStatus();
    if (!same) {
        // No reply means no rows, even on a language or currency change.
        m_rows = m_data ? AccountsRules::pageRows(s, data, currencies)
                        : QList<AccountsRules::Row>();
        // Old measured widths belong to old rows, so every slot is reset.
        m_textWidths.assign(size_t(m_rows.size()), {});
        m_shownData = data;
        m_shownCurrencies = currencies;
        m_shownArabic = s.isAr();
        // Setting the count makes the list measure and bind the new rows.
        m_list->setCount(int(m_rows.size()));
    }
}

// --- writing ---------------------------------------------------------------------------------

void AccountsScreen::afterWrite(bool maybeSaved)
{
    // After a write that may have been saved the spinner stands until the figures show it.
    if (maybeSaved)
        m_verifying = true;
    // Every write that was not a failure reloads the figures.
    m_load.start();
}

QCoro::Task<> AccountsScreen::addExpense()
{
    // Nothing can be added while a possibly saved write is being checked.
    if (m_verifying)
        co_return;
    const S s = strings();
    const MoneyConfig money = m_session ? m_session->money() : MoneyConfig();
    const OwnerGuard guard(this);
    // Named, not braced: g++ 12 destroys a braced temporary argument of a co_await twice.
    ExpenseDialogOptions options{money.currencies(),
                                 AccountsRules::expenseCurrency(money, m_currency)};
    const std::optional<AccountsRules::ExpenseDraft> draft
        = co_await showAddExpenseDialog(this, s, std::move(options));
    // Cancelled, or the page went away while the dialog was open.
    if (!guard || !draft)
        co_return;
    const std::optional<QJsonObject> body = AccountsRules::expenseBody(*draft);
    // An amount that does not parse is dropped without a request.
    if (!body)
        co_return;
    Write write = Write::post(u"/expenses"_s, *body);
    // Sent only after the dialog has closed; the result is reported here rather than inside the
    // dialog.
    const Submitted sent = co_await submit(m_api, std::move(write));
    if (!guard)
        co_return;
    const WriteResult result = reportWrite(this, sent, s);
    // A failure leaves the page as it was. Saved or maybe-saved reloads, and only maybe-saved
    // raises the spinner.
    if (result != WriteResult::Failed)
        afterWrite(result == WriteResult::MaybeSaved);
}

QCoro::Task<> AccountsScreen::deleteExpense(qint64 id, QString expense)
{
    QPointer<HttpClient> api = m_api;
    const QString path = u"/expenses/"_s + QString::number(id);
    // confirm captures the client and the path, not the page. The dialog runs it while the page
    // waits on the dialog.
    auto confirm = [api, path] { return submit(api, Write::remove(path)); };
    const OwnerGuard guard(this);
    const DialogOutcome outcome = co_await showDeleteExpenseDialog(this,
                                                                   strings(),
                                                                   std::move(expense),
                                                                   confirm);
    // A cancelled dialog sent nothing, so no reload is needed.
    if (guard && outcome != DialogOutcome::Cancelled)
        afterWrite(outcome == DialogOutcome::MaybeSaved);
}

QCoro::Task<> AccountsScreen::settleLab(AccountsRules::LabGroup group)
{
    const S s = strings();
    // A group with nothing left to pay gets an info flash instead of a dialog.
    if (group.remaining <= Money()) {
        showAppFlash(this, s(u"labFullyPaid"), FlashKind::Info);
        co_return;
    }
    // Without an integer lab id there is no path to post to, so nothing happens.
    if (!group.labId)
        co_return;
    QPointer<HttpClient> api = m_api;
    const QString path = u"/labs/"_s + QString::number(*group.labId) + u"/payments"_s;
    // Copied so that the body always carries the group's currency as received, whatever the page's
    // filter is.
    const QString currency = group.currency;
    SettleSubmit send = [api, path, currency](Money amount, QDate date) {
        return submit(api, Write::post(path, AccountsRules::settleBody(amount, currency, date)));
    };
    const OwnerGuard guard(this);
    SettleLabOptions options{group.name, group.remaining, group.currency};
    const DialogOutcome outcome = co_await showSettleLabDialog(this,
                                                               s,
                                                               std::move(options),
                                                               std::move(send));
    // Saved or maybe saved reloads, and only maybe saved raises the spinner.
    if (guard && outcome != DialogOutcome::Cancelled)
        afterWrite(outcome == DialogOutcome::MaybeSaved);
}
