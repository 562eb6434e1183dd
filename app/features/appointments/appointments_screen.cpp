/*
 * The appointments page: a toolbar with a range dropdown, a filter button and a month row, above a
 * body that puts a month grid beside a recycled list of date headings and appointment cards, or
 * moves the grid into the list's first row on a narrow window. AppointmentsState holds the month,
 * selected day, range, filters and loaded appointments; each user action changes it, then calls
 * refreshToolbar, refreshGrid and rebuildList in that order, and a change of month also restarts
 * m_load. The load() coroutine fetches the month's appointments, recounts days and rebuilds the
 * list only when the reply differs. List rows are made per kind by RecycledList, filled by bindRow
 * and sized by rowHeight, with the card height measured once per language and theme for the whole
 * process.
 */
#include "features/appointments/appointments_screen.h"

#include "core/api/start_task.h"
#include "core/l10n/ascii_digits.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/painted_items.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/state_blocks.h"
#include "data/server_reads.h"
#include "features/appointments/appointment_filter_dialog.h"
#include "features/appointments/appointment_glyphs.h"
#include "features/appointments/appointment_rows.h"
#include "features/common/list_page.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Side margin of the list on a narrow window, where the list spans the page; arrange() sets it to
// 0 when wide.
constexpr int narrowSide = 16;
// Fixed width of the grid's scroll column beside the list on a wide window.
constexpr int gridColumnWidth = 360;
constexpr int gridGap = 24;
// Floor for the height of the error and empty blocks in rowHeight, however little their content
// needs.
constexpr int emptyBlockHeight = 280;
// List spacing between rows; GridRow subtracts it from its bottom margin so that the grid's total
// gap below is gridGapBelow.
constexpr int rowSpacing = 10;
// The grid card stands a little further from the list below it than two rows do.
constexpr int gridGapBelow = 12;

// Colours paintCell picks from: the selected day's fill, the selected day's count, a zero count,
// and any other count.
constexpr QRgb selectedFill = 0xFF0B3D2E;
constexpr QRgb selectedCount = 0xFFF0D890;
constexpr QRgb zeroCount = 0xFFE0E2DF;
constexpr QRgb countColour = 0xFF8B6914;

// The month grid: a header of short weekday names from the locale's first day of the week, and
// one cell per day of the shown month with the number of its active appointments. A click selects
// a day; with the focus, the arrows move the selection (mirrored in a right-to-left layout) and
// Page Up / Page Down step to the month before or after. Screen readers see the days of the
// month, each named by its date and its count, the selected one selected.
class MonthGrid final : public QWidget, public PaintedItems
{
    Q_OBJECT

public:
    // Also read by gridCardHeight, so the list row for the grid and the grid's own sizeHint agree
    // on its height.
    static constexpr int cellHeight = 48;
    static constexpr int headerHeight = 30;
    static constexpr int spacing = 4;

    // Everything the grid shows and reports. The grid never changes its own selection or month: it
    // calls back, and the owner answers by sending new Fields through setFields.
    struct Fields
    {
        QDate shownMonth;
        QDate selectedDay;
        QDate today;
        Qt::DayOfWeek firstDayOfWeek = Qt::Saturday;
        QLocale locale;
        std::function<int(QDate)> countOn;
        std::function<void(QDate)> onSelect;
        std::function<void(int days)> onMove;
        std::function<void(int months)> onShiftMonth;
    };

    // Strong focus lets Tab and clicks give the grid the keyboard, so keyPressEvent can move the
    // selection; the height is fixed since it follows the number of week rows.
    explicit MonthGrid(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"monthGrid"_s);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    // Takes new fields, then announces a moved selection and lays the month out again.
    void setFields(Fields fields)
    {
        // Read before the fields are replaced, so it is the old selection's index.
        const int was = currentItem();
        const QDate wasMonth = m_fields.shownMonth;
        m_fields = std::move(fields);
        // Only a move inside the same month is announced: e.g. day 3 to day 10 gives
        // announceMove(this, 2, 9); after a month change the items themselves are new.
        if (wasMonth == m_fields.shownMonth && was != currentItem())
            announceMove(this, was, currentItem());
        // The layout is recomputed on every set, since the month or first weekday may have changed
        // the leading blanks and row count, and so the height, hence updateGeometry.
        m_layout = MonthGridLayout::of(m_fields.shownMonth, m_fields.firstDayOfWeek);
        updateGeometry();
        update();
    }

    const Fields &fields() const { return m_fields; }

    QAccessible::Role itemsRole() const override { return QAccessible::List; }
    QAccessible::Role itemRole() const override { return QAccessible::ListItem; }
    // One item per day of the shown month; item i stands for shownMonth plus i days, which matches
    // currentItem's day() - 1 when shownMonth is the month's first day.
    int itemCount() const override
    {
        return m_fields.shownMonth.isValid() ? m_fields.shownMonth.daysInMonth() : 0;
    }
    QString itemName(int index) const override
    {
        const QDate day = m_fields.shownMonth.addDays(index);
        return AppointmentRows::headingDate(day, m_fields.locale) + u": "_s
               + QString::number(m_fields.countOn ? m_fields.countOn(day) : 0);
    }
    // The leading blank cells of the first week are skipped: with 3 of them, item 0 is cell 3 (row
    // 0, column 3) and item 10 is cell 13 (row 1, column 6).
    QRect itemRect(int index) const override
    {
        const int cell = m_layout.leading + index;
        return cellRect(cell / 7, cell % 7);
    }
    bool itemChecked(int index) const override
    {
        return m_fields.shownMonth.addDays(index) == m_fields.selectedDay;
    }
    // -1 when no day is selected or the selected day lies in another month than the one shown.
    int currentItem() const override
    {
        const QDate selected = m_fields.selectedDay;
        return selected.isValid() && selected.year() == m_fields.shownMonth.year()
                       && selected.month() == m_fields.shownMonth.month()
                   ? selected.day() - 1
                   : -1;
    }
    // A screen reader's press selects through the same callback a click uses.
    void pressItem(int index) override
    {
        if (m_fields.onSelect)
            m_fields.onSelect(m_fields.shownMonth.addDays(index));
    }

    // Width asks for 44 per column; height is the header plus each row with its spacing, e.g. 6
    // rows give 30 + 6 × 52 = 342.
    QSize sizeHint() const override
    {
        return {7 * 44, headerHeight + m_layout.rows * (cellHeight + spacing)};
    }
    QSize minimumSizeHint() const override { return {7 * 36, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Repaints because the selected day's gold ring depends on focus on the light theme.
    void focusInEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }

private:
    // Column 0 sits at the start of the line: at the right in a right-to-left layout.
    QRect cellRect(int row, int column) const
    {
        // Column edges are rounded from a real column width so the seven columns tile the width
        // with no gap: at 300 wide, column 1 runs from 42 to 85, 43 wide.
        const qreal width = qreal(rect().width()) / 7;
        const QRect logical(int(column * width),
                            headerHeight + row * (cellHeight + spacing),
                            int((column + 1) * width) - int(column * width),
                            cellHeight);
        // Mirrors the logical rect in a right-to-left layout, so column 0 lands at the right edge.
        return QStyle::visualRect(layoutDirection(), rect(), logical);
    }
    QDate dayOf(int index) const
    {
        // Maps a cell of the grid, blanks included, to its date; blank cells give an invalid date.
        const std::optional<int> day = m_layout.dayAt(index);
        return day ? QDate(m_fields.shownMonth.year(), m_fields.shownMonth.month(), *day) : QDate();
    }
    void paintHeader(QPainter &p);
    void paintCell(QPainter &p, const QRect &r, QDate day);

    Fields m_fields;
    MonthGridLayout m_layout;
};

// Every cell of every week row is visited and blanks are skipped; the 2-pixel inset on each side
// leaves a gap between neighbouring cells.
void MonthGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintHeader(p);
    for (int index = 0; index < m_layout.rows * 7; ++index) {
        const QDate day = dayOf(index);
        if (day.isValid())
            paintCell(p, cellRect(index / 7, index % 7).adjusted(2, 0, -2, 0), day);
    }
}

// Header names reuse the cells' columns, moved to the top, so they follow the same mirroring and
// widths.
void MonthGrid::paintHeader(QPainter &p)
{
    p.setFont(AppFont::cairo(11, 700));
    p.setPen(AppColors::fgMuted(this));
    for (int column = 0; column < 7; ++column) {
        // A date falling on the column's weekday, so the locale's "ddd" format gives that
        // weekday's short name.
        const QDate date = MonthGridLayout::weekdayOfColumn(column, m_fields.firstDayOfWeek);
        QRect r = cellRect(0, column);
        r.moveTop(0);
        r.setHeight(headerHeight);
        // Elided to the column less 2 pixels so a long name does not run into the next column.
        const QString name = m_fields.locale.toString(date, u"ddd"_s);
        p.drawText(r,
                   Qt::AlignCenter,
                   p.fontMetrics().elidedText(name, Qt::ElideRight, r.width() - 2));
    }
}

// Paints one day: a fill for the selected day or today, a ring, the day number in the upper part
// and the count below it.
void MonthGrid::paintCell(QPainter &p, const QRect &r, QDate day)
{
    const bool selected = day == m_fields.selectedDay;
    const bool today = day == m_fields.today;
    if (selected || today) {
        // Selected wins over today; today alone gets gold at 18 percent opacity.
        QColor fill = QColor::fromRgba(selected ? selectedFill : AppPalette::gold);
        if (!selected)
            fill.setAlphaF(0.18f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(r), 12, 12);
    }
    // With the focus, or on the dark theme's dark green, a gold ring shows which day is chosen.
    if (selected && (hasFocus() || AppTheme::current().isDark())) {
        p.setPen(QPen(QColor::fromRgba(AppPalette::gold), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 11, 11);
    }
    // A grid bound without a counting function shows every day as zero.
    const int count = m_fields.countOn ? m_fields.countOn(day) : 0;
    p.setFont(AppFont::cairo(14, 700));
    p.setPen(selected ? QColor(Qt::white) : AppColors::fg(this));
    p.drawText(r.adjusted(0, 4, 0, -20),
               Qt::AlignHCenter | Qt::AlignBottom,
               QString::number(day.day()));
    p.setFont(AppFont::cairo(11, 700));
    // Zero counts are drawn as a middle dot in their own colour, so busy days stand out.
    p.setPen(QColor::fromRgba(selected ? selectedCount : count == 0 ? zeroCount : countColour));
    p.drawText(r.adjusted(0, 26, 0, -2),
               Qt::AlignHCenter | Qt::AlignTop,
               count == 0 ? u"·"_s : QString::number(count));
}

// Hit-tests the point against each day's cell; blanks and the header fall through to QWidget.
void MonthGrid::mousePressEvent(QMouseEvent *event)
{
    for (int index = 0; index < m_layout.rows * 7; ++index) {
        const QDate day = dayOf(index);
        if (day.isValid() && cellRect(index / 7, index % 7).contains(event->position().toPoint())) {
            // Focus comes first so the ring is painted when the owner rebinds the grid with the
            // new selection.
            setFocus(Qt::MouseFocusReason);
            if (m_fields.onSelect)
                m_fields.onSelect(day);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

// Arrow keys step the selection by days or weeks through onMove; the owner decides whether the
// month changes.
void MonthGrid::keyPressEvent(QKeyEvent *event)
{
    // In a right-to-left layout the next day sits to the left, so Right steps back: forward is -1
    // and Right gives days = -1.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    int days = 0;
    switch (event->key()) {
    case Qt::Key_Right:
        days = forward;
        break;
    case Qt::Key_Left:
        days = -forward;
        break;
    case Qt::Key_Down:
        days = 7;
        break;
    case Qt::Key_Up:
        days = -7;
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Page Up goes to the previous month, Page Down to the next.
        if (m_fields.onShiftMonth)
            m_fields.onShiftMonth(event->key() == Qt::Key_PageUp ? -1 : 1);
        return;
    default:
        // Other keys go on to QWidget, so Tab and the like keep working.
        QWidget::keyPressEvent(event);
        return;
    }
    if (m_fields.onMove)
        m_fields.onMove(days);
}

// A flat button of at least 40 by 40 pixels for the month row.
QToolButton *iconButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(22, 22));
    button->setMinimumSize(40, 40);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The height of a card by language and theme, for every appointments page of the process.
QHash<int, int> &keptCardHeights()
{
    // One table for the whole process, keyed by cardKey(); a session change clears it.
    static QHash<int, int> kept;
    return kept;
}

// The month grid in its card.
SoftCard *gridCard(QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"gridCard"_s);
    // The 8 above and 10 below are the padding gridCardHeight adds.
    card->setPadding(QMargins(10, 8, 10, 10));
    card->setChild(new MonthGrid(card));
    return card;
}

// Card padding, header and week rows: e.g. 5 rows give 8 + 30 + 5 × 52 + 10 = 308. It must follow
// gridCard's padding and MonthGrid's sizes to size the list's grid row.
int gridCardHeight(QDate month, Qt::DayOfWeek firstDay)
{
    return 8 + MonthGrid::headerHeight
           + MonthGridLayout::of(month, firstDay).rows
                 * (MonthGrid::cellHeight + MonthGrid::spacing)
           + 10;
}

// The grid as the first row of the list on a narrow window: a card of its own, since the one
// beside the list stays in the column it lives in.
class GridRow final : public QWidget
{
public:
    explicit GridRow(QWidget *parent)
        : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        // A bottom margin of 12 − 10 = 2, which the list's row spacing brings up to gridGapBelow.
        column->setContentsMargins(0, 0, 0, gridGapBelow - rowSpacing);
        card = gridCard(this);
        column->addWidget(card);
    }
    // The grid is a child of the card, found by type.
    MonthGrid *grid() const { return card->findChild<MonthGrid *>(); }

    SoftCard *card = nullptr;
};

// A frameless scroll area that fits its content's width, with no horizontal bar and no filled
// backgrounds, so the page colour shows through.
QScrollArea *plainScroll(const QString &objectName, QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

// --- the page ---------------------------------------------------------------------------------

AppointmentsScreen::AppointmentsScreen(QWidget *parent)
    : QWidget(parent)
{
    // Services are looked up from the parent when there is one, else from the page itself.
    setObjectName(u"AppointmentsScreen"_s);
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);
    // m_session is set first, since pageLocale() reads the language from it.
    m_state = AppointmentsState::startingOn(QDate::currentDate(), pageLocale().firstDayOfWeek());

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_title = ListPage::addHeading(this, page, u"appointmentsTitle"_s);
    QVBoxLayout *column = ListPage::addColumn(this, page, u"appointmentsBody"_s);
    buildToolbar(column);
    buildBody(column);

    m_watcher = new DesktopWidthWatcher(this);
    // Crossing the wide width places the grid again and rebuilds the list.
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { arrange(); });
    if (m_session) {
        connect(m_session, &SessionView::changed, this, [this] {
            // Every kept card height is dropped, so cards are measured again after the change.
            keptCardHeights().clear();
            retranslate();
        });
    }
    // retranslate() fills all texts and builds the list before arrange() places the grid.
    retranslate();
    arrange();
    // Back from a saved booking: its day, whether this page is new or was kept in its branch.
    if (Router *router = Router::of(context)) {
        // Taken once now for a page made on the way back, then on each location change for a page
        // that was kept.
        takeBookedDay(router->state());
        connect(router, &Router::locationChanged, this, [this, router] {
            const QDate month = m_state.monthStart();
            takeBookedDay(router->state());
            // A booked day in another month needs that month's appointments.
            if (m_state.monthStart() != month)
                m_load.start();
        });
    }
    // Outside changes to the data reload the page; the first load starts right after.
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

// Shows the day of a saved booking carried in the route state.
void AppointmentsScreen::takeBookedDay(const RouteState &state)
{
    if (state.path != u"/appointments" || !state.extra.canConvert<BookedDay>())
        return;
    const BookedDay booked = state.extra.value<BookedDay>();
    // The serial stops the same route state from jumping back to its day on every later location
    // change; an invalid day is ignored.
    if (booked.serial == m_bookedDayShown || !booked.day.isValid())
        return;
    m_bookedDayShown = booked.serial;
    m_state.showBookedDay(booked.day);
    refreshToolbar();
    refreshGrid();
    rebuildList();
}

AppointmentsScreen::~AppointmentsScreen() = default;

bool AppointmentsScreen::isAr() const
{
    // Without a session the page is in Arabic.
    return m_session ? m_session->isAr() : true;
}

S AppointmentsScreen::strings() const
{
    return S(isAr());
}

// Arabic or English by the session, without group separators, so a count of 1000 prints as 1000.
QLocale AppointmentsScreen::pageLocale() const
{
    QLocale locale(isAr() ? u"ar"_s : u"en"_s);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

void AppointmentsScreen::changeEvent(QEvent *event)
{
    // Rows are bound again for the new direction; m_list is checked since it may not be built yet.
    if (event->type() == QEvent::LayoutDirectionChange && m_list)
        rebuildList();
    QWidget::changeEvent(event);
}

// The grid on show: beside the list, or in its first row on a narrow window.
QWidget *AppointmentsScreen::shownGrid() const
{
    if (m_gridScroll->isVisible())
        return m_grid;
    if (m_gridRow < 0)
        return nullptr;
    auto *row = static_cast<GridRow *>(m_list->rowWidget(m_gridRow));
    return row ? row->grid() : nullptr;
}

// --- building ---------------------------------------------------------------------------------

void AppointmentsScreen::buildToolbar(QVBoxLayout *column)
{
    // The range is held as an int; the label function reads strings() on each call, so
    // retranslate's setOptions relabels the choices.
    m_rangeBox = PageFilterDropdown::create<int>(
        int(m_state.range),
        {int(RangeFilter::day), int(RangeFilter::week), int(RangeFilter::month)},
        [this](const int &range) {
            const S s = strings();
            return range == int(RangeFilter::week)    ? s(u"filterWeek")
                   : range == int(RangeFilter::month) ? s(u"filterMonth")
                                                      : s(u"filterDay");
        },
        [this](const int &range) { setRange(RangeFilter(range)); },
        QIcon(),
        strings()(u"filter"));
    m_rangeBox->setObjectName(u"rangeDropdown"_s);

    m_filterButton = ListPage::filterButton();
    // The filter dialog runs as a detached task.
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] {
        startTask(openFilters(), "appointments filter dialog");
    });

    // The month row is built here, into m_previousMonth, m_monthTitle and m_nextMonth, before the
    // toolbar that holds it.
    m_toolbar = new PageToolbar({.addLabel = strings()(u"addAppointment"),
                                 .onAdd = [this] { add(); },
                                 .search = nullptr,
                                 .filters = {m_rangeBox, m_filterButton},
                                 .trailing = buildMonthRow()},
                                column->parentWidget());
    m_toolbar->setObjectName(u"appointmentsToolbar"_s);
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addAppointmentButton"_s);
    column->addWidget(m_toolbar);
}

QWidget *AppointmentsScreen::buildMonthRow()
{
    auto *row = new QWidget;
    row->setObjectName(u"monthRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_previousMonth = iconButton(u"previousMonthButton"_s, row);
    m_monthTitle = iconButton(u"monthTitleButton"_s, row);
    m_monthTitle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_monthTitle->setIconSize(QSize(18, 18));
    m_monthTitle->setFont(AppFont::cairo(15, 700));
    m_nextMonth = iconButton(u"nextMonthButton"_s, row);
    layout->addWidget(m_previousMonth);
    layout->addWidget(m_monthTitle);
    layout->addWidget(m_nextMonth);
    connect(m_previousMonth, &QAbstractButton::clicked, this, [this] { shiftMonth(-1); });
    connect(m_nextMonth, &QAbstractButton::clicked, this, [this] { shiftMonth(1); });
    // The month title toggles the grid: refreshToolbar flips its glyph and arrange moves the grid
    // in or out.
    connect(m_monthTitle, &QAbstractButton::clicked, this, [this] {
        m_state.gridVisible = !m_state.gridVisible;
        refreshToolbar();
        arrange();
    });
    return row;
}

void AppointmentsScreen::buildBody(QVBoxLayout *column)
{
    m_body = new QWidget;
    m_body->setObjectName(u"appointmentsContent"_s);
    m_bodyRow = new QHBoxLayout(m_body);
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(gridGap);

    // The grid's column: the card, then a stretch that keeps it at the top, with 24 pixels below.
    auto *gridHost = new QWidget;
    m_gridColumn = new QVBoxLayout(gridHost);
    m_gridColumn->setContentsMargins(0, 0, 0, 24);
    m_gridColumn->addStretch(1);
    m_gridScroll = plainScroll(u"gridScroll"_s, gridHost);
    m_gridScroll->setFixedWidth(gridColumnWidth);
    m_bodyRow->addWidget(m_gridScroll);

    // Made without a parent; insertWidget puts it in the grid column, above the stretch.
    m_gridCard = gridCard(nullptr);
    m_grid = m_gridCard->findChild<MonthGrid *>();
    m_gridColumn->insertWidget(0, m_gridCard);
    buildList();
    m_bodyRow->addWidget(m_list, 1);

    // The load status stands in for the body while loading and takes the rest of the column.
    m_status = new LoadStatus(m_body, column->parentWidget());
    m_status->setObjectName(u"appointmentsStatus"_s);
    column->addWidget(m_status, 1);
}

void AppointmentsScreen::buildList()
{
    // One maker per kind of row, in the order of ListRow::Kind.
    RecycledList::Rows rows;
    // Row widgets are made here and reused across rows of the same kind.
    rows.make = {[](QWidget *parent) -> QWidget * { return new GridRow(parent); },
                 [this](QWidget *parent) -> QWidget * {
                     auto *error = new ErrorState(QString(), QString(), parent);
                     error->setObjectName(u"appointmentListError"_s);
                     connect(error, &ErrorState::retry, this, [this] { m_load.start(); });
                     return error;
                 },
                 [](QWidget *parent) -> QWidget * {
                     auto *empty = new EmptyState(QString(), parent);
                     empty->setObjectName(u"appointmentListEmpty"_s);
                     return empty;
                 },
                 [](QWidget *parent) -> QWidget * { return new AppointmentHeadingRow(parent); },
                 [](QWidget *parent) -> QWidget * { return new AppointmentCardRow(parent); }};
    // The int kind picks the maker by its place, so ListRow::Kind and the makers must stay in the
    // same order.
    rows.kind = [this](int index) { return int(m_listRows.at(index).kind); };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    m_list = new RecycledList(std::move(rows));
    m_list->setObjectName(u"listScroll"_s);
    m_list->setSpacing(rowSpacing);
    // The page's colour painted by the view itself: a scroll step then moves what was painted and
    // paints only what comes into view.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->viewport()->setAutoFillBackground(true);
    // What the blocks in place of the rows measure, made hidden.
    m_probes = new QWidget(this);
    m_probes->hide();
    m_errorProbe = new ErrorState(QString(), QString(), m_probes);
    m_emptyProbe = new EmptyState(QString(), m_probes);
    // Its picture is drawn once: the picture is the same in every language and theme, and only
    // its room counts.
    m_emptyProbe->setPicture(u"assets/svg/calendar.svg"_s);
    // Made with the page while no page has measured a card yet, before the page waits for its
    // first reply.
    if (!keptCardHeights().contains(cardKey()))
        makeCardProbe();
}

// The casts rely on the makers' order: each kind's widget comes from its own maker.
void AppointmentsScreen::bindRow(QWidget *widget, int index)
{
    const ListRow &row = m_listRows.at(index);
    switch (row.kind) {
    case ListRow::Kind::grid:
        bindGrid(static_cast<GridRow *>(widget)->grid());
        break;
    case ListRow::Kind::error: {
        auto *error = static_cast<ErrorState *>(widget);
        error->setRetryLabel(strings()(u"retry"));
        // Without a held error the message is empty.
        error->setMessage(m_load.error() ? appErrorMessage(*m_load.error()) : QString());
        break;
    }
    case ListRow::Kind::empty: {
        auto *empty = static_cast<EmptyState *>(widget);
        empty->setMessage(strings()(u"empty"));
        empty->setPicture(u"assets/svg/calendar.svg"_s);
        break;
    }
    case ListRow::Kind::heading:
        static_cast<AppointmentHeadingRow *>(widget)->bind(m_groups.at(row.group), m_rowContext);
        break;
    case ListRow::Kind::card:
        // The card is found by group and by its place in that group, as rebuildList numbered them.
        static_cast<AppointmentCardRow *>(widget)->bind(m_groups.at(row.group).appointments.at(
                                                            row.item),
                                                        m_rowContext);
        break;
    }
}

// Heights by kind; error and empty blocks are measured on the probes at the list's width.
int AppointmentsScreen::rowHeight(int index, int width)
{
    const auto block = [width](QWidget *probe) {
        // Polished first so style sheet sizes count in the measure.
        probe->ensurePolished();
        const int height = probe->hasHeightForWidth() ? probe->heightForWidth(width)
                                                      : probe->sizeHint().height();
        return std::max(emptyBlockHeight, height);
    };
    switch (m_listRows.at(index).kind) {
    case ListRow::Kind::grid:
        // The grid row adds the same 2 pixels GridRow keeps below its card.
        return gridCardHeight(m_state.monthStart(), m_state.firstDayOfWeek) + gridGapBelow
               - rowSpacing;
    case ListRow::Kind::error:
        m_errorProbe->setRetryLabel(strings()(u"retry"));
        m_errorProbe->setMessage(m_load.error() ? appErrorMessage(*m_load.error()) : QString());
        return block(m_errorProbe);
    case ListRow::Kind::empty:
        m_emptyProbe->setMessage(strings()(u"empty"));
        return block(m_emptyProbe);
    case ListRow::Kind::heading:
        return AppointmentHeadingRow::height;
    case ListRow::Kind::card:
        break;
    }
    // Cards have one height per page, reset to -1 by retranslate.
    if (m_cardHeight < 0)
        m_cardHeight = cardHeight();
    return m_cardHeight;
}

// Every card is as tall as any other, its lines having fixed heights, and as tall on every page of
// one language and theme: the height is measured once for the process, on a hidden card made
// when it is first needed.
int AppointmentsScreen::cardHeight()
{
    // A reference into the table: a new key starts at 0, read as not yet measured, and the
    // measured value is stored through it.
    int &height = keptCardHeights()[cardKey()];
    if (height <= 0) {
        makeCardProbe();
        m_cardProbe->ensurePolished();
        height = m_cardProbe->sizeHint().height();
    }
    return height;
}

int AppointmentsScreen::cardKey() const
{
    // Language in bit 1 and theme in bit 0, four keys: Arabic on the dark theme is 3, English on
    // the light one 0.
    return (int(isAr()) << 1) | int(AppColors::isDark(this));
}

void AppointmentsScreen::makeCardProbe()
{
    // One card probe per page.
    if (m_cardProbe)
        return;
    m_cardProbe = new AppointmentCardRow(m_probes);
    m_cardProbe->hide(); // never taken for a card of the list
}

void AppointmentsScreen::retranslate()
{
    const S s = strings();
    // The first weekday follows the language's locale, and the grid reads it from the state.
    m_state.firstDayOfWeek = pageLocale().firstDayOfWeek();
    if (m_title)
        m_title->setText(s(u"appointments"));
    if (PageAddButton *addButton = m_toolbar->addButton()) {
        addButton->setText(s(u"addAppointment"));
        addButton->setAccessibleName(s(u"addAppointment"));
    }
    m_rangeBox->setToolTip(s(u"filter"));
    m_rangeBox->setAccessibleName(s(u"filter"));
    // Setting the same options again re-runs their labels in the new language.
    m_rangeBox->setOptions(m_rangeBox->options());
    m_filterButton->setText(s(u"filter"));
    m_filterButton->setAccessibleName(s(u"filter"));
    // Card heights may differ in the new language, so the next card row reads the kept height
    // again.
    m_cardHeight = -1;
    refreshToolbar();
    refreshGrid();
    rebuildList();
    refreshStatus();
}

void AppointmentsScreen::refreshToolbar()
{
    const S s = strings();
    const QLocale here = pageLocale();
    m_rangeBox->setSelected(int(m_state.range));
    ListPage::showFiltersActive(m_filterButton, m_state.filtersActive());

    // The chevrons point the same way in both directions: back is always the right-pointing one.
    const QColor gold = QColor::fromRgba(AppPalette::darkGold);
    // Back and forward carry the month before and after in their spoken names; the month texts go
    // through asciiDigits.
    m_previousMonth->setIcon(glyphIcon(AppointmentGlyph::chevronRight, gold, 22));
    m_previousMonth->setToolTip(s(u"calendar"));
    m_previousMonth->setAccessibleName(
        s(u"calendar") + u": "_s
        + asciiDigits(here.toString(m_state.monthStart().addMonths(-1), u"MMMM yyyy"_s)));
    const QString nextMonth = asciiDigits(
        here.toString(m_state.monthStart().addMonths(1), u"MMMM yyyy"_s));
    m_nextMonth->setIcon(glyphIcon(AppointmentGlyph::chevronLeft, gold, 22));
    m_nextMonth->setToolTip(nextMonth);
    m_nextMonth->setAccessibleName(s(u"calendar") + u": "_s + nextMonth);
    const QString month = asciiDigits(here.toString(m_state.monthStart(), u"MMMM yyyy"_s));
    m_monthTitle->setText(month);
    m_monthTitle->setAccessibleName(month);
    m_monthTitle->setIcon(
        glyphIcon(m_state.gridVisible ? AppointmentGlyph::expandLess : AppointmentGlyph::expandMore,
                  AppColors::fg(this),
                  18));
    // The title's direction is the reverse of the page's, which puts its glyph on the other side
    // of the month name.
    m_monthTitle->setLayoutDirection(layoutDirection() == Qt::RightToLeft ? Qt::LeftToRight
                                                                          : Qt::RightToLeft);
}

void AppointmentsScreen::refreshStatus()
{
    // The spinner follows m_load's loading state.
    m_status->setState(m_load.isLoading(), std::nullopt, false);
}

// The grid beside the list is bound even while hidden, so it is current when shown; the list's
// grid row only when it has been made.
void AppointmentsScreen::refreshGrid()
{
    bindGrid(m_grid);
    if (m_gridRow >= 0) {
        if (auto *row = static_cast<GridRow *>(m_list->rowWidget(m_gridRow)))
            bindGrid(row->grid());
    }
}

void AppointmentsScreen::bindGrid(QWidget *widget)
{
    auto *grid = static_cast<MonthGrid *>(widget);
    // Today is read again on each bind; the counts come from m_dayCounts, filled after each load.
    grid->setFields({.shownMonth = m_state.monthStart(),
                     .selectedDay = m_state.selectedDay,
                     .today = QDate::currentDate(),
                     .firstDayOfWeek = m_state.firstDayOfWeek,
                     .locale = pageLocale(),
                     .countOn = [this](QDate day) { return m_dayCounts.value(day); },
                     .onSelect = [this](QDate day) { selectDay(day); },
                     .onMove = [this](int days) { moveSelection(days); },
                     .onShiftMonth = [this](int months) { shiftMonth(months); }});
    grid->setAccessibleName(strings()(u"calendar"));
    // The description names the selected day and its count.
    grid->setAccessibleDescription(AppointmentRows::headingDate(m_state.selectedDay, pageLocale())
                                   + u": "_s
                                   + QString::number(m_dayCounts.value(m_state.selectedDay)));
}

// The cards' menu glyph, painted again only when the theme gives it another colour.
QIcon AppointmentsScreen::moreIcon()
{
    const QColor muted = AppColors::fgMuted(this);
    // Painted on the first call and again when the muted colour changes.
    if (m_moreIcon.isNull() || m_moreIconColour != muted) {
        m_moreIcon = glyphIcon(AppointmentGlyph::more, muted, 22);
        m_moreIconColour = muted;
    }
    return m_moreIcon;
}

void AppointmentsScreen::rebuildList()
{
    m_groups = m_state.grouped();
    // Made again on each rebuild, so cards pick up the current language, locale and icon.
    m_rowContext = AppointmentRowContext{
        .isAr = isAr(),
        .locale = pageLocale(),
        .moreIcon = moreIcon(),
        .onEdit = [this](const Appointment &a) { edit(a); },
        .onDelete =
            [this](const Appointment &a) {
                startTask(deleteAppointment(a), "appointment deletion");
            },
    };
    // The grid first on a narrow window; then, when a load failed with nothing held, the error;
    // else the groups, or the empty block when nothing is listed.
    m_listRows.clear();
    m_gridRow = -1;
    // The grid row exists only on a narrow window with the grid shown, and is row 0.
    if (!m_watcher->isWide() && m_state.gridVisible) {
        m_gridRow = int(m_listRows.size());
        m_listRows.append({ListRow::Kind::grid});
    }
    // A failed load shows its error block only when no appointments are held; otherwise the held
    // ones stay listed.
    if (m_load.error() && m_state.appointments.isEmpty()) {
        m_listRows.append({ListRow::Kind::error});
    } else if (m_groups.isEmpty()) {
        m_listRows.append({ListRow::Kind::empty});
    } else {
        for (int group = 0; group < m_groups.size(); ++group) {
            m_listRows.append({ListRow::Kind::heading, group});
            for (int item = 0; item < m_groups.at(group).appointments.size(); ++item)
                m_listRows.append({ListRow::Kind::card, group, item});
        }
    }
    // The list re-binds or makes its rows for the new count.
    m_list->setCount(int(m_listRows.size()));
}

void AppointmentsScreen::arrange()
{
    const bool wide = m_watcher->isWide();
    // The side grid shows only when wide and toggled on; on a narrow window rebuildList puts it in
    // the list.
    const bool beside = wide && m_state.gridVisible;
    m_gridCard->setVisible(beside);
    m_gridScroll->setVisible(beside);
    const int side = wide ? 0 : narrowSide;
    m_list->setMargins(QMargins(side, 0, side, 24));
    rebuildList();
}

// --- state changes ----------------------------------------------------------------------------

void AppointmentsScreen::selectDay(QDate day)
{
    // The toolbar, grid and list are refreshed in the same order as in every other change.
    m_state.selectDay(day);
    refreshToolbar();
    refreshGrid();
    rebuildList();
}

void AppointmentsScreen::setRange(RangeFilter range)
{
    // The same range changes nothing; a new one only regroups what is held.
    if (m_state.range == range)
        return;
    m_state.range = range;
    rebuildList();
}

void AppointmentsScreen::shiftMonth(int delta)
{
    // A new month always needs a load.
    m_state.shiftMonth(delta);
    refreshToolbar();
    refreshGrid();
    rebuildList();
    m_load.start();
}

void AppointmentsScreen::moveSelection(int days)
{
    // Moving past the month's edge changes the month; only then is the new month loaded.
    const bool monthChanged = m_state.moveSelection(days);
    refreshToolbar();
    refreshGrid();
    rebuildList();
    if (monthChanged)
        m_load.start();
}

// --- loading ----------------------------------------------------------------------------------

QCoro::Task<> AppointmentsScreen::load(bool silent)
{
    // A silent reload with appointments held shows no spinner.
    const bool spinner = !silent || m_state.appointments.isEmpty();
    // The ticket marks this load, so a reply that an older load gets after a newer one started is
    // dropped.
    const PageLoad::Ticket ticket = m_load.begin(spinner);
    // The spinner takes the grid's place; the keyboard returns to the grid when it is back.
    const bool gridHadFocus = shownGrid() && shownGrid()->hasFocus();
    if (spinner)
        refreshStatus();
    GetOptions options(m_state.query());
    // The guard tells whether the page still exists after the await.
    const OwnerGuard guard(this);
    Fetched<QList<Appointment>> loaded = co_await fetch(m_api,
                                                        u"/appointments"_s,
                                                        std::move(options),
                                                        &AppointmentsReply::read);
    // A newer load has started since: its outcome is the one that matches the month on show.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    // A copy of what is held, to tell an unchanged reply.
    const QList<Appointment> held = m_state.appointments;
    const bool failedBefore = m_load.error().has_value();
    // take() stores the reply into the state's appointments; an error it returns is shown as a
    // flash.
    if (const std::optional<ApiException> flash = m_load.take(std::move(loaded),
                                                              m_state.appointments))
        showAppFlash(this, *flash);
    // The same reply as before: the grid and the rows on show stay as they are.
    const bool same = m_state.appointments == held && failedBefore == m_load.error().has_value();
    if (!same) {
        // Day counts are recomputed only from a changed reply, then the grid repainted and the
        // body laid out before rows are made.
        m_dayCounts = m_state.activeCounts();
        refreshGrid();
        showBodyLaidOut();
        rebuildList();
    }
    refreshStatus();
    // Focus goes back to whichever grid is shown now, which may be the other one.
    if (gridHadFocus && shownGrid())
        shownGrid()->setFocus(Qt::OtherFocusReason);
    Q_EMIT loadFinished();
}

// Behind the spinner the list keeps the size it had when it was last shown, or, before it was ever
// shown, a size of Qt's own: rows made at that size would be laid out again when the body comes
// back. Shown and laid out first, the rows are made once, at the size they are shown at.
void AppointmentsScreen::showBodyLaidOut()
{
    // Only needed while the spinner stands in for the body.
    if (m_status->shown() != LoadStatus::Shown::Spinner)
        return;
    // A block in place of the rows goes at once rather than be measured and laid out again at
    // the new size; rows of appointments stay, so that the view keeps its place among them.
    if (m_groups.isEmpty())
        m_list->setCount(0);
    // The status swaps the spinner for the body, and the layouts are run at once so the list has
    // its real size before rebuildList makes rows.
    refreshStatus();
    m_status->layout()->invalidate();
    m_status->layout()->activate();
    m_bodyRow->invalidate();
    m_bodyRow->activate();
}

// --- actions ----------------------------------------------------------------------------------

QCoro::Task<> AppointmentsScreen::openFilters()
{
    const OwnerGuard guard(this);
    // Without a session the dialog gets no treatment types.
    const QList<LookupItem> types = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    const std::optional<AppointmentFilterDraft> chosen = co_await openAppointmentFilters(
        this, m_state.draft(), types, m_state.selectedDay, strings());
    // A cancelled dialog, or a page gone while it was open, changes nothing.
    if (!guard || !chosen)
        co_return;
    m_state.applyFilters(*chosen);
    refreshToolbar();
    refreshGrid();
    rebuildList();
    // Not silent, so the spinner shows while the filtered month loads.
    co_await load(false);
}

void AppointmentsScreen::add()
{
    if (Router *router = Router::of(this))
        router->go(u"/appointments/new?date="_s + WireFormat::date(m_state.selectedDay));
}

void AppointmentsScreen::edit(const Appointment &appointment)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // The appointment rides along as route state; returning from the edit page reloads the list.
    router->push(u"/appointments/"_s + QString::number(appointment.id) + u"/edit"_s,
                 QVariant::fromValue(appointment),
                 this,
                 [this](const QVariant &) { m_load.start(); });
}

// Taken by value, so the coroutine holds its own copy across its awaits.
QCoro::Task<> AppointmentsScreen::deleteAppointment(Appointment appointment)
{
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletion(this,
                                                    s(u"deleteAppointment"),
                                                    s(u"confirmDeleteAppointment"),
                                                    s);
    // Nothing is deleted when the user declines or the page is gone.
    if (!confirmed || !guard)
        co_return;
    const QString path = u"/appointments/"_s + QString::number(appointment.id);
    co_await deleteUnderProgress(this, m_api, path, s);
    // The page may be gone after the deletion; otherwise the list loads again with the spinner.
    if (!guard)
        co_return;
    co_await load(false);
}

#include "appointments_screen.moc"
