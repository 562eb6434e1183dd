#include "features/billing/patient_money_tab.h"

#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "features/billing/patient_account_board.h"

#include "lookup/lookup.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxContentWidth = 1120;
// Between the rows of a group; a title stands this much further below what is above it, as the
// groups stand apart from the board and from each other.
constexpr int rowSpacing = 10;
constexpr int titleLead = 6;

// The row of the account board: the board is made again for every bind (it has no control and
// there is one of it).
class BoardRow final : public QWidget
{
public:
    explicit BoardRow(QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

    void bind(PatientAccountBoard *board)
    {
        while (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        board->setParent(this);
        layout()->addWidget(board);
    }
};

// The title of a currency's group.
class TitleRow final : public QWidget
{
public:
    TitleRow(int weight, QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_title = new QLabel(this);
        m_title->setTextFormat(Qt::PlainText);
        m_title->setFont(AppFont::cairo(16, weight));
        setTextRole(m_title, TextRole::Heading);
        column->addWidget(m_title);
    }

    void bind(const QString &title, int lead)
    {
        m_title->setText(title);
        layout()->setContentsMargins(0, lead, 0, 0);
    }
    int titleHeight() const { return m_title->sizeHint().height(); }

private:
    QLabel *m_title = nullptr;
};

} // namespace

PatientMoneyTab::PatientMoneyTab(qint64 patientId,
                                 Frame frame,
                                 std::function<void()> onAdd,
                                 QWidget *parent)
    : QWidget(parent)
    , m_load(frame.loadName, [this](bool silent) { return load(silent); })
    , m_patientId(patientId)
    , m_frame(std::move(frame))
{
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_toolbar = new PageToolbar(
        {.addLabel = strings()(m_frame.addLabel), .onAdd = std::move(onAdd)});
    m_toolbar->setObjectName(m_frame.name + u"Toolbar"_s);
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(m_frame.addButtonName);
    page->addWidget(new DesktopClamp(m_toolbar, maxContentWidth, QMargins(16, 12, 16, 0), this));

    buildList();
    m_status = new LoadStatus(m_list, this);
    m_status->setObjectName(m_frame.name + u"Status"_s);
    if (m_frame.emptyPicture.isEmpty())
        m_status->setEmptyIcon(std::nullopt);
    else
        m_status->setEmptyPicture(m_frame.emptyPicture);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { rebuild(); });
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
}

PatientMoneyTab::~PatientMoneyTab() = default;

void PatientMoneyTab::start()
{
    rebuild();
    m_load.start();
}

S PatientMoneyTab::strings() const
{
    return S(m_session ? m_session->isAr() : true);
}

QString PatientMoneyTab::patientPath(QStringView tail) const
{
    return u"/patients/"_s + QString::number(m_patientId) + tail;
}

void PatientMoneyTab::finishLoad()
{
    rebuild();
    Q_EMIT loadFinished();
}

void PatientMoneyTab::buildList()
{
    RecycledList::Rows rows;
    rows.make = {[](QWidget *parent) -> QWidget * { return new BoardRow(parent); },
                 [this](QWidget *parent) -> QWidget * {
                     auto *title = new TitleRow(m_frame.groupTitleWeight, parent);
                     title->setObjectName(m_frame.groupName);
                     return title;
                 },
                 [this](QWidget *parent) { return makeCard(parent); }};
    rows.kind = [this](int index) { return int(m_rows.at(size_t(index)).kind); };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    rows.key = [this](int index) { return rowKey(index); };
    m_list = new RecycledList(std::move(rows));
    m_list->setObjectName(m_frame.name + u"Body"_s);
    m_list->setSpacing(rowSpacing);
    m_list->viewport()->setAutoFillBackground(false);
    m_watcher = new DesktopWidthWatcher(m_list);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });
    // The list lays its viewport out in its own resize: the viewport's width is the one to follow.
    m_list->viewport()->installEventFilter(this);
    applyWidth();
}

bool PatientMoneyTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        applyWidth();
    return QWidget::eventFilter(watched, event);
}

void PatientMoneyTab::applyWidth()
{
    const QMargins margins = clampedListMargins(m_list->viewport()->width(),
                                                m_watcher->isWide(),
                                                DesktopScrollBody::defaultWidePadding,
                                                DesktopScrollBody::defaultNarrowPadding,
                                                maxContentWidth);
    if (margins != m_margins) {
        m_margins = margins;
        m_list->setMargins(margins);
    }
}

void PatientMoneyTab::rebuild()
{
    const S s = strings();
    if (PageAddButton *add = m_toolbar->addButton()) {
        add->setText(s(m_frame.addLabel));
        add->setAccessibleName(s(m_frame.addLabel));
    }
    m_status->setEmptyMessage(s(m_frame.emptyMessage));
    m_status->setRetryLabel(s(u"retry"));
    m_currencies = (m_session ? m_session->money() : MoneyConfig()).currencies();
    // Heights follow the language (its font) and the records: measured again as needed.
    m_heights.clear();
    m_rows.clear();
    const auto inShownCurrency = [this](const QString &currency) {
        return m_currencies.contains(currency);
    };
    const bool board = std::any_of(m_invoices.begin(),
                                   m_invoices.end(),
                                   [&](const Invoice &i) { return inShownCurrency(i.currency); })
                       || std::any_of(m_labBills.begin(), m_labBills.end(), [&](const LabBill &b) {
                              return inShownCurrency(b.currency);
                          });
    if (board)
        m_rows.push_back({Board, QString(), -1});
    for (const QString &currency : std::as_const(m_currencies)) {
        const QList<int> records = recordsIn(currency);
        if (records.isEmpty())
            continue;
        m_rows.push_back({Title, currency, -1});
        for (const int record : records)
            m_rows.push_back({Card, currency, record});
    }
    m_list->setCount(int(m_rows.size()));
    refreshStatus();
}

void PatientMoneyTab::bindRow(QWidget *row, int index)
{
    const Row &shown = m_rows.at(size_t(index));
    const S s = strings();
    switch (shown.kind) {
    case Board:
        static_cast<BoardRow *>(row)->bind(
            new PatientAccountBoard(s, m_invoices, m_labBills, m_currencies, row));
        break;
    case Title:
        row->setProperty("currency", shown.currency);
        static_cast<TitleRow *>(row)->bind(currencySection(s, shown.currency),
                                           index == 0 ? 0 : titleLead);
        break;
    case Card:
        row->setProperty("currency", shown.currency);
        bindCard(row, shown.record, s);
        break;
    }
}

int PatientMoneyTab::rowHeight(int index, int width)
{
    const Row &shown = m_rows.at(size_t(index));
    switch (shown.kind) {
    case Board: {
        const QString key = u"board@"_s + QString::number(width);
        if (const auto found = m_heights.constFind(key); found != m_heights.constEnd())
            return *found;
        PatientAccountBoard board(strings(), m_invoices, m_labBills, m_currencies, m_list);
        board.hide();
        const int height = board.hasHeightForWidth() ? board.heightForWidth(width)
                                                     : board.sizeHint().height();
        m_heights.insert(key, height);
        return height;
    }
    case Title: {
        const QString key = u"title"_s;
        if (!m_heights.contains(key)) {
            TitleRow title(m_frame.groupTitleWeight, m_list);
            title.hide();
            m_heights.insert(key, title.titleHeight());
        }
        return m_heights.value(key) + (index == 0 ? 0 : titleLead);
    }
    case Card:
        return cardHeight(shown.record, width);
    }
    return 0;
}

int PatientMoneyTab::cardHeight(int record, int width)
{
    const QString key = shapeOf(record) + u'@' + QString::number(width);
    if (const auto found = m_heights.constFind(key); found != m_heights.constEnd())
        return *found;
    if (!m_measure) {
        m_measure = makeCard(m_list);
        m_measure->setObjectName(u"measuredCard"_s);
        m_measure->hide();
        m_measure->setEnabled(false);
    }
    bindCard(m_measure, record, strings());
    m_measure->ensurePolished();
    const int height = m_measure->hasHeightForWidth() ? m_measure->heightForWidth(width)
                                                      : m_measure->sizeHint().height();
    m_heights.insert(key, height);
    return height;
}

QString PatientMoneyTab::rowKey(int index) const
{
    const Row &shown = m_rows.at(size_t(index));
    switch (shown.kind) {
    case Board:
        return u"board"_s;
    case Title:
        return u"title:"_s + shown.currency;
    case Card:
        return u"card:"_s + keyOf(shown.record);
    }
    return QString();
}
