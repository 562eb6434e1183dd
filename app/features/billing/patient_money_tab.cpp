#include "features/billing/patient_money_tab.h"

#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/line_label.h"
#include "core/widgets/load_status.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "features/billing/patient_account_board.h"

#include "lookup/lookup.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int maxContentWidth = 1120;
// Between the rows of a group; a title stands this much further below what is above it, as the
// groups stand apart from the board and from each other.
constexpr int rowSpacing = 10;
constexpr int titleLead = 6;

// A measured height's key: a width and what else the height follows.
quint64 heightKey(int width, int shape)
{
    return (quint64(quint32(width)) << 32) | quint32(shape);
}

// The title of a currency's group.
class TitleRow final : public QWidget
{
public:
    TitleRow(int weight, QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_title = new LineLabel(this);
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

// The row of the account board: the board is made again for a bind that shows other figures
// (it has no control and there is one of it); a reload that brings the same ones keeps it.
class PatientMoneyTab::BoardRow final : public QWidget
{
public:
    explicit BoardRow(QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

    void bind(const S &s, const QList<BillingRules::CurrencyFigures> &figures)
    {
        if (m_board && m_arabic == s.isAr() && m_figures == figures)
            return;
        while (QLayoutItem *item = layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_board = new PatientAccountBoard(s, figures, this);
        layout()->addWidget(m_board);
        m_figures = figures;
        m_arabic = s.isAr();
    }

private:
    PatientAccountBoard *m_board = nullptr;
    QList<BillingRules::CurrencyFigures> m_figures;
    bool m_arabic = false;
};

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
    rows.make = {[this](QWidget *parent) -> QWidget * { return listBoardRow(parent); },
                 [this](QWidget *parent) -> QWidget * {
                     auto *title = new TitleRow(m_frame.groupTitleWeight, parent);
                     title->setObjectName(m_frame.groupName);
                     return title;
                 },
                 [this](QWidget *parent) { return listCard(parent); }};
    rows.kind = [this](int index) { return int(m_rows.at(size_t(index)).kind); };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    rows.key = [this](int index) { return rowKey(index); };
    m_list = new RecycledList(std::move(rows));
    m_list->setObjectName(m_frame.name + u"Body"_s);
    m_list->setSpacing(rowSpacing);
    // The page's own background, painted by the list: a scroll step then moves what is painted
    // and paints only what comes into view, not every card on show again.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setAutoFillBackground(true);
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
    // Heights follow the language (its font) and the shapes of the records, not the records
    // themselves: those of another language are measured again.
    if (m_measuredArabic != s.isAr()) {
        m_measuredArabic = s.isAr();
        m_cardHeights.clear();
        m_boardHeights.clear();
        m_titleHeight.reset();
    }
    m_rows.clear();
    // The board shows a card for each clinic currency with a record in it.
    m_figures = BillingRules::accountFigures(m_invoices, m_labBills, m_currencies);
    if (!m_figures.isEmpty())
        m_rows.push_back({Board, QString(), -1});
    for (const QString &currency : std::as_const(m_currencies)) {
        const QList<int> records = recordsIn(currency);
        if (records.isEmpty())
            continue;
        m_rows.push_back({Title, currency, -1});
        for (const int record : records)
            m_rows.push_back({Card, currency, record});
    }
    m_laying = true;
    m_list->setCount(int(m_rows.size()));
    m_laying = false;
    refreshStatus();
}

void PatientMoneyTab::bindRow(QWidget *row, int index)
{
    const Row &shown = m_rows.at(size_t(index));
    const S s = strings();
    switch (shown.kind) {
    case Board:
        static_cast<BoardRow *>(row)->bind(s, m_figures);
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
        // Each currency's card holds the same lines, whatever its figures: a height found for as
        // many currencies holds for every width asked again. It is measured on the board's own
        // row, bound as the list will bind it, so the board is made once for both.
        const quint64 key = heightKey(width, int(m_figures.size()));
        if (const auto found = m_boardHeights.constFind(key); found != m_boardHeights.constEnd())
            return *found;
        BoardRow *row = boardRow();
        row->bind(strings(), m_figures);
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width)
                                                    : row->sizeHint().height();
        m_boardHeights.insert(key, height);
        return height;
    }
    case Title:
        if (!m_titleHeight) {
            TitleRow title(m_frame.groupTitleWeight, m_list);
            title.hide();
            m_titleHeight = title.titleHeight();
        }
        return *m_titleHeight + (index == 0 ? 0 : titleLead);
    case Card:
        return cardHeight(shown.record, width);
    }
    return 0;
}

int PatientMoneyTab::cardHeight(int record, int width)
{
    const quint64 key = heightKey(width, shapeOf(record));
    if (const auto found = m_cardHeights.constFind(key); found != m_cardHeights.constEnd())
        return *found;
    if (!m_measure) {
        // Where the list keeps its rows, so that the list can take it as it is.
        m_measure = makeCard(m_list->viewport());
        m_measureName = m_measure->objectName();
        m_measure->setObjectName(u"measuredCard"_s);
        m_measure->hide();
        m_measure->setEnabled(false);
    }
    bindCard(m_measure, record, strings());
    m_measure->ensurePolished();
    const int height = m_measure->hasHeightForWidth() ? m_measure->heightForWidth(width)
                                                      : m_measure->sizeHint().height();
    m_cardHeights.insert(key, height);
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

PatientMoneyTab::BoardRow *PatientMoneyTab::boardRow()
{
    // The list lets go of a row it no longer needs by taking it off the viewport.
    if (!m_boardRow || m_boardRow->parentWidget() != m_list->viewport()) {
        m_boardRow = new BoardRow(m_list->viewport());
        m_boardRow->hide(); // until the list places it
        m_boardRowListed = false;
    }
    return m_boardRow;
}

QWidget *PatientMoneyTab::listBoardRow(QWidget *parent)
{
    // The row measured is handed to the list while the list holds none: a second row the list
    // asks for is one of its own.
    const bool listed = m_boardRowListed && m_boardRow && m_boardRow->parentWidget() == parent;
    if (listed || parent != m_list->viewport())
        return new BoardRow(parent);
    BoardRow *row = boardRow();
    m_boardRowListed = true;
    return row;
}

QWidget *PatientMoneyTab::listCard(QWidget *parent)
{
    // The card measured last is made and polished already, and once the rows are laid out it is
    // rarely needed again soon: it is the next card the list asks for as it scrolls, and another
    // is made when a height is to be measured again. While the rows are laid out it measures
    // the heights asked again (at another width, as the scroll bar appears).
    if (!m_measure || m_laying || parent != m_measure->parentWidget())
        return makeCard(parent);
    QWidget *card = std::exchange(m_measure, nullptr);
    card->setObjectName(m_measureName);
    card->setEnabled(true);
    return card;
}
