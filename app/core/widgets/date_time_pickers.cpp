/*
 * Date and time picker panels and the coroutines that show them in modal dialogs. DatePickerPanel
 * owns the state: the bounds, the selected day and the shown month. Its MonthGrid and YearGrid
 * read that state through the panel pointer and report clicks and keys back through onPick and
 * onActivate callbacks, which go through setSelectedDate or showMonth; both end in refresh, which
 * relabels the header and repaints both pages. TimePickerPanel keeps a 24-hour m_hour and m_minute
 * that two TimeUnitBox widgets show and edit through lambdas. pickDate and pickTime build the
 * dialog with pickerDialog, copy the panel's value when it finishes and return it only on Accept.
 */
#include "core/widgets/date_time_pickers.h"

#include "core/l10n/app_strings.h"
#include "core/l10n/ascii_digits.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/painted_items.h"
#include "core/widgets/segmented_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Side of one day cell: seven columns by seven rows (a weekday header plus six weeks) gives 280 px
// square, the size every page of the panel is fixed to.
constexpr int cell = 40;
// Year cells sit three to a row, so the year list is 264 px wide and fits inside the 280 px page.
constexpr int yearCellW = 88;
constexpr int yearCellH = 44;

// The string table's text of `key` in the picker's language.
QString text(const QLocale &locale, QStringView key)
{
    return S(isArabic(locale))(key);
}

// The picker colours of each theme: the primary on which the chosen day sits and its text.
QColor pickerPrimary()
{
    // Gold in the dark theme, deep green in the light one.
    return AppTheme::current().isDark() ? QColor::fromRgba(AppPalette::gold)
                                        : QColor::fromRgba(AppPalette::deepGreen);
}

QColor pickerOnPrimary()
{
    return AppTheme::current().isDark() ? QColor(Qt::black) : QColor(Qt::white);
}

QColor pickerText()
{
    return AppTheme::current().isDark() ? QColor(Qt::white) : QColor(Qt::black);
}

QColor faded(QColor c, qreal opacity)
{
    // Scales the colour's existing alpha rather than replacing it; e.g. alpha 0.5 at opacity 0.38
    // becomes 0.19.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Tool buttons built here show only an icon, so the tooltip text also serves as the accessible
// name.
QToolButton *iconButton(QWidget *parent, const QString &tip, const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

// The days of the month on show, in rows of a week that start on the locale's first day.
class MonthGrid final : public QWidget, public PaintedItems
{
    Q_OBJECT

public:
    // Parented to the panel, whose shown month, selection, bounds and locale it reads on each
    // paint and query; the only date it stores is the hovered one.
    explicit MonthGrid(DatePickerPanel *panel)
        : QWidget(panel)
        , m_panel(panel)
    {
        setObjectName(u"monthGrid"_s);
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setFixedSize(7 * cell, 7 * cell);
        setAccessibleName(text(panel->pickerLocale(), u"days"));
    }

    std::function<void(QDate)> onPick;
    std::function<void(QDate)> onActivate;

    // Screen readers see the shown month's days, named in full, the chosen one selected.
    QAccessible::Role itemsRole() const override { return QAccessible::List; }
    QAccessible::Role itemRole() const override { return QAccessible::ListItem; }
    // Accessible item i is shownMonth().addDays(i), so indexes run from 0 for the 1st of the shown
    // month and days of neighbouring months are not items.
    int itemCount() const override { return m_panel->shownMonth().daysInMonth(); }
    QString itemName(int index) const override
    {
        return m_panel->pickerLocale().toString(m_panel->shownMonth().addDays(index),
                                                QLocale::LongFormat);
    }
    QRect itemRect(int index) const override
    {
        return cellOf(m_panel->shownMonth().addDays(index));
    }
    bool itemChecked(int index) const override
    {
        return m_panel->shownMonth().addDays(index) == m_panel->selectedDate();
    }
    // Days outside the bounds are still listed, but reported as disabled.
    bool itemEnabled(int index) const override
    {
        const QDate day = m_panel->shownMonth().addDays(index);
        return day >= m_panel->bounds().first && day <= m_panel->bounds().last;
    }
    int currentItem() const override
    {
        const QDate selected = m_panel->selectedDate();
        const QDate month = m_panel->shownMonth();
        // -1 when the selection lies in another month, for example after paging with the arrow
        // buttons.
        return selected.year() == month.year() && selected.month() == month.month()
                   ? selected.day() - 1
                   : -1;
    }
    void pressItem(int index) override
    {
        // An accessibility press picks the day the same way a click does.
        if (onPick)
            onPick(m_panel->shownMonth().addDays(index));
    }

    QDate firstShown() const
    {
        const QDate month = m_panel->shownMonth();
        const int firstDay = int(m_panel->pickerLocale().firstDayOfWeek());
        // Number of days to step back from the 1st to the start of its week. A month that starts
        // on Wednesday (3) with Monday (1) first gives (3 - 1 + 7) % 7 = 2, so the grid opens two
        // days earlier; with Sunday (7) first it gives (3 - 7 + 7) % 7 = 3.
        const int offset = (month.dayOfWeek() - firstDay + 7) % 7;
        return month.addDays(-offset);
    }

    // Where day `date` is drawn (in this widget's coordinates, mirrored in right to left).
    QRect cellOf(QDate date) const
    {
        // Counts days from firstShown; row 0 holds the weekday names, so weeks start at row 1.
        // Index 9 gives row 2, column 2.
        const qint64 index = firstShown().daysTo(date);
        const int row = int(index / 7) + 1;
        const int column = int(index % 7);
        // visualRect mirrors the cell horizontally within the widget when the layout is right to
        // left.
        return QStyle::visualRect(layoutDirection(),
                                  rect(),
                                  QRect(column * cell, row * cell, cell, cell));
    }

    QDate dateAt(QPoint pos) const
    {
        // Undoes the mirroring applied by cellOf, so the column arithmetic below is the same in
        // both directions.
        const QPoint logical = layoutDirection() == Qt::RightToLeft
                                   ? QPoint(width() - 1 - pos.x(), pos.y())
                                   : pos;
        // A y in the header row gives -1 and is refused; week rows 0 to 5 are enough for any
        // month.
        const int row = logical.y() / cell - 1;
        const int column = logical.x() / cell;
        if (row < 0 || row > 5 || column < 0 || column > 6)
            return {};
        const QDate date = firstShown().addDays(row * 7 + column);
        // Cells that belong to the previous or next month give an invalid date, so they cannot be
        // hovered or picked.
        return date.month() == m_panel->shownMonth().month() ? date : QDate();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QLocale &locale = m_panel->pickerLocale();
        const DateBounds &bounds = m_panel->bounds();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor textColor = pickerText();
        const QColor primary = pickerPrimary();

        p.setFont(AppFont::cairo(12, 600));
        p.setPen(AppTheme::current().fgMuted());
        const int firstDay = int(locale.firstDayOfWeek());
        for (int column = 0; column < 7; ++column) {
            // Turns a column into Qt's weekday 1 (Monday) to 7 (Sunday), starting at the locale's
            // first day: with Sunday (7) first, column 0 is 7 and column 1 is 1.
            const int weekday = (firstDay - 1 + column) % 7 + 1;
            const QRect r = QStyle::visualRect(layoutDirection(),
                                               rect(),
                                               QRect(column * cell, 0, cell, cell));
            p.drawText(r, Qt::AlignCenter, locale.dayName(weekday, QLocale::NarrowFormat));
        }

        const QDate month = m_panel->shownMonth();
        const QDate today = QDate::currentDate();
        p.setFont(AppFont::cairo(14, 500));
        // Only days of the shown month are drawn; the loop stops when addDays crosses into the
        // next month.
        for (QDate d = month; d.month() == month.month(); d = d.addDays(1)) {
            const QRect r = cellOf(d);
            const QRectF circle = QRectF(r).adjusted(2, 2, -2, -2);
            const bool enabled = d >= bounds.first && d <= bounds.last;
            const bool selected = d == m_panel->selectedDate();
            // Days outside the bounds are drawn at 38% of the text's opacity.
            QColor fg = enabled ? textColor : faded(textColor, 0.38);
            // The selected fill wins over both the hover tint and the today ring; today is ringed
            // and coloured in the primary only when it is not selected.
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(primary);
                p.drawEllipse(circle);
                fg = pickerOnPrimary();
            } else {
                if (d == m_hover && enabled) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(faded(primary, 0.10));
                    p.drawEllipse(circle);
                }
                if (d == today) {
                    p.setPen(QPen(primary, 1.2));
                    p.setBrush(Qt::NoBrush);
                    p.drawEllipse(circle.adjusted(0.6, 0.6, -0.6, -0.6));
                    fg = enabled ? primary : faded(primary, 0.38);
                }
            }
            p.setPen(fg);
            p.drawText(r, Qt::AlignCenter, QString::number(d.day()));
        }
        // The focus ring circles the selected day, the day the arrow keys move from.
        if (hasFocus() && m_panel->selectedDate().month() == month.month()) {
            p.setPen(QPen(AppTheme::current().fields.focusedBorder, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(cellOf(m_panel->selectedDate())).adjusted(1, 1, -1, -1));
        }
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QDate at = dateAt(event->position().toPoint());
        // Repaints only when the hovered day changes, not on every mouse move inside one cell.
        if (at != m_hover) {
            m_hover = at;
            update();
        }
    }

    void leaveEvent(QEvent *) override
    {
        // Clears the hover tint when the pointer leaves the grid.
        m_hover = {};
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QDate at = dateAt(event->position().toPoint());
        // A click picks on release; a day outside the bounds is passed on too, and setSelectedDate
        // clamps it to the nearer bound.
        if (at.isValid() && onPick)
            onPick(at);
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QDate at = dateAt(event->position().toPoint());
        // A double click activates only a day inside the bounds. onActivate selects it and makes
        // the panel emit activated, which pickDate uses to accept the dialog.
        if (at.isValid() && at >= m_panel->bounds().first && at <= m_panel->bounds().last
            && onActivate)
            onActivate(at);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QDate current = m_panel->selectedDate();
        QDate to;
        switch (event->key()) {
        // Left and right swap in right to left, so each key moves toward its own side of the
        // mirrored grid.
        case Qt::Key_Left:
            to = current.addDays(rtl ? 1 : -1);
            break;
        case Qt::Key_Right:
            to = current.addDays(rtl ? -1 : 1);
            break;
        case Qt::Key_Up:
            to = current.addDays(-7);
            break;
        case Qt::Key_Down:
            to = current.addDays(7);
            break;
        // The page keys move a whole month and keep the day; QDate::addMonths moves to the month's
        // last day when the day does not exist there, e.g. 31 January to the end of February.
        case Qt::Key_PageUp:
            to = current.addMonths(-1);
            break;
        case Qt::Key_PageDown:
            to = current.addMonths(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (onActivate)
                onActivate(current);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        // The accessible current item before and after the move is passed to announceMove. onPick
        // clamps the target and shows its month, so the move can leave the shown month.
        const int was = currentItem();
        if (onPick)
            onPick(to);
        announceMove(this, was, currentItem());
    }

private:
    DatePickerPanel *m_panel = nullptr;
    QDate m_hover;
};

// Every year between the bounds, three to a row; the chosen one opens its month grid.
class YearGrid final : public QWidget
{
public:
    YearGrid(DatePickerPanel *panel, QWidget *parent)
        : QWidget(parent)
        , m_panel(panel)
    {
        setObjectName(u"yearGrid"_s);
        setFocusPolicy(Qt::StrongFocus);
        // One row per three years, rounded up: 1940 to 2100 is 161 years, so 54 rows and 2376 px,
        // scrolled inside the 280 px page.
        const int years = panel->bounds().last.year() - panel->bounds().first.year() + 1;
        setFixedSize(3 * yearCellW, ((years + 2) / 3) * yearCellH);
        setAccessibleName(text(panel->pickerLocale(), u"years"));
    }

    std::function<void(int)> onPick;

    QRect cellOf(int year) const
    {
        // Index 0 is the year of the first bound; the cells fill three to a row, left to right,
        // mirrored in right to left.
        const int index = year - m_panel->bounds().first.year();
        return QStyle::visualRect(layoutDirection(),
                                  rect(),
                                  QRect((index % 3) * yearCellW,
                                        (index / 3) * yearCellH,
                                        yearCellW,
                                        yearCellH));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(AppFont::cairo(15, 600));
        // The highlighted year is the shown month's year, which can differ from the selected
        // date's year.
        const int shown = m_panel->shownMonth().year();
        for (int y = m_panel->bounds().first.year(); y <= m_panel->bounds().last.year(); ++y) {
            const QRect r = cellOf(y);
            // Skips cells outside the repainted area, since the year list is long.
            if (!event->rect().intersects(r))
                continue;
            const QRectF pill = QRectF(r).adjusted(8, 5, -8, -5);
            if (y == shown) {
                p.setPen(Qt::NoPen);
                p.setBrush(pickerPrimary());
                p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
                p.setPen(pickerOnPrimary());
            } else {
                p.setPen(pickerText());
            }
            p.drawText(r, Qt::AlignCenter, QString::number(y));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Tests every year's cell against the release point; cells do not overlap, so at most one
        // year is picked.
        for (int y = m_panel->bounds().first.year(); y <= m_panel->bounds().last.year(); ++y) {
            if (cellOf(y).contains(event->position().toPoint()) && onPick)
                onPick(y);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // The keys move the shown year itself, with no separate cursor: Up and Down jump a row of
        // three. Enter or Space picks the year on show.
        const int year = m_panel->shownMonth().year();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int to = year;
        switch (event->key()) {
        case Qt::Key_Left:
            to += rtl ? 1 : -1;
            break;
        case Qt::Key_Right:
            to += rtl ? -1 : 1;
            break;
        case Qt::Key_Up:
            to -= 3;
            break;
        case Qt::Key_Down:
            to += 3;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (onPick)
                onPick(year);
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        // Keeps the year inside the bound years.
        to = qBound(m_panel->bounds().first.year(), to, m_panel->bounds().last.year());
        // showMonth clamps again by month: with bounds ending in March 2100 and June shown, moving
        // to 2100 shows March.
        m_panel->showMonth(QDate(to, m_panel->shownMonth().month(), 1));
    }

private:
    DatePickerPanel *m_panel = nullptr;
};

// One part of the time (the hour or the minute) in a large box: type digits, use the arrow keys
// or the wheel, or the small arrows above and below.
class TimeUnitBox final : public QWidget
{
public:
    TimeUnitBox(const QString &name, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(name);
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(96, 72);
        setCursor(Qt::IBeamCursor);
    }

    // Filled in by the owning panel; each callback is checked before use, so a box without them
    // shows nothing and ignores input.
    std::function<QString()> textOf;
    std::function<void(int)> step;  // by +1 / -1
    std::function<void(int)> typed; // a digit key

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppTheme &theme = AppTheme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // The focused box is tinted with 14% of the picker primary and gets the focused border
        // colour.
        QColor fill = hasFocus() ? faded(pickerPrimary(), 0.14) : theme.fields.fill;
        p.setPen(QPen(hasFocus() ? theme.fields.focusedBorder : theme.fields.border, 1.5));
        p.setBrush(fill);
        p.drawRoundedRect(r, 12, 12);
        p.setFont(AppFont::cairo(36, 600));
        p.setPen(pickerText());
        p.drawText(r, Qt::AlignCenter, textOf ? textOf() : QString());
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Up && step)
            return step(1);
        if (event->key() == Qt::Key_Down && step)
            return step(-1);
        const QString t = event->text();
        // Only single-character digit keys count; isDigit also accepts digits of other scripts,
        // and digitValue gives their numeric value.
        if (t.size() == 1 && t.at(0).isDigit() && typed)
            return typed(t.at(0).digitValue());
        QWidget::keyPressEvent(event);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // Each wheel event steps by exactly one, whatever the size of its delta; the event is
        // always accepted so it does not scroll a parent.
        if (step && event->angleDelta().y() != 0)
            step(event->angleDelta().y() > 0 ? 1 : -1);
        event->accept();
    }

    void focusInEvent(QFocusEvent *event) override
    {
        // Repaints so the focus tint and border follow the focus.
        update();
        QWidget::focusInEvent(event);
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        update();
        QWidget::focusOutEvent(event);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

DateBounds resolveDateBounds(const PickDateOptions &options, QDate today)
{
    DateBounds b;
    // When no bounds are given they are 1 January 1940 and 1 January 2100.
    b.last = options.last.value_or(QDate(2100, 1, 1));
    b.first = options.first.value_or(QDate(1940, 1, 1));
    // An inverted range collapses to the last day alone.
    if (b.first > b.last)
        b.first = b.last;
    b.initial = options.initial.value_or(today);
    // Clamped on both sides, so the picker never opens on a day it would refuse.
    if (b.initial > b.last)
        b.initial = b.last;
    if (b.initial < b.first)
        b.initial = b.first;
    return b;
}

QLocale pickerLocale(const QWidget *context)
{
    // Only Arabic or English is used; without a context, the default locale decides.
    const bool arabic = isArabic(context ? context->locale() : QLocale());
    QLocale locale(arabic ? u"ar"_s : u"en"_s);
    // No group separator, so years are written as four plain digits with no thousands mark.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

DatePickerPanel::DatePickerPanel(const DateBounds &bounds, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_bounds(bounds)
    , m_locale(locale)
    , m_selected(bounds.initial)
    , m_month(QDate(bounds.initial.year(), bounds.initial.month(), 1))
    , m_headline(new QLabel(this))
    , m_monthButton(new QToolButton(this))
    , m_previous(iconButton(this, text(locale, u"previousMonth"), u"previousMonth"_s))
    , m_next(iconButton(this, text(locale, u"nextMonth"), u"nextMonth"_s))
    , m_pages(new QStackedLayout)
{
    setObjectName(u"datePicker"_s);
    // The whole panel mirrors for Arabic; the month grid and the year list follow through
    // layoutDirection.
    setLayoutDirection(isArabic(locale) ? Qt::RightToLeft : Qt::LeftToRight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto *caption = new QLabel(text(locale, u"selectDate"), this);
    caption->setFont(AppFont::cairo(13, 600));
    setTextRole(caption, TextRole::Muted);
    column->addWidget(caption);
    m_headline->setObjectName(u"dateHeadline"_s);
    m_headline->setFont(AppFont::cairo(24, 700));
    setTextRole(m_headline, TextRole::Body);
    column->addWidget(m_headline);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(0);
    m_monthButton->setObjectName(u"monthTitle"_s);
    m_monthButton->setAutoRaise(true);
    m_monthButton->setCursor(Qt::PointingHandCursor);
    m_monthButton->setFont(AppFont::cairo(14, 700));
    m_monthButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow after the month's name: the button lays out against the reading direction.
    m_monthButton->setLayoutDirection(isArabic(locale) ? Qt::LeftToRight : Qt::RightToLeft);
    m_monthButton->setToolTip(text(locale, u"selectYear"));
    nav->addWidget(m_monthButton);
    nav->addStretch(1);
    nav->addWidget(m_previous);
    nav->addWidget(m_next);
    column->addLayout(nav);

    auto *grid = new MonthGrid(this);
    m_monthGrid = grid;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(u"yearScroll"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(7 * cell, 7 * cell);
    auto *years = new YearGrid(this, scroll);
    scroll->setWidget(years);
    scroll->viewport()->setAutoFillBackground(false);
    years->setAutoFillBackground(false);
    // m_yearGrid holds the scroll area, not the YearGrid inside it; showYears and refresh cast it
    // back.
    m_yearGrid = scroll;
    auto *pagesHost = new QWidget(this);
    // Fixed, so the long year list does not make the dialog tall.
    pagesHost->setFixedSize(7 * cell, 7 * cell);
    m_pages->setContentsMargins(0, 0, 0, 0);
    pagesHost->setLayout(m_pages);
    // Page 0 is the month grid and page 1 the year list; refresh chooses one from m_years.
    m_pages->addWidget(grid);
    m_pages->addWidget(scroll);
    column->addWidget(pagesHost, 0, Qt::AlignHCenter);

    grid->onPick = [this](QDate date) { setSelectedDate(date); };
    grid->onActivate = [this](QDate date) {
        setSelectedDate(date);
        Q_EMIT activated(m_selected);
    };
    // Picking a year keeps the shown month number and returns to the day grid; the selected date
    // stays the same until a day is picked.
    years->onPick = [this](int year) {
        showMonth(QDate(year, m_month.month(), 1));
        showYears(false);
    };
    // The month title toggles between the day grid and the year list.
    connect(m_monthButton, &QToolButton::clicked, this, [this] { showYears(!m_years); });
    connect(m_previous, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    refresh();
}

void DatePickerPanel::setSelectedDate(QDate date)
{
    if (!date.isValid())
        return;
    // Clamps before comparing, so a click on a day outside the bounds selects the nearer bound and
    // emits only if that differs from the current selection.
    date = qBound(m_bounds.first, date, m_bounds.last);
    const bool changed = date != m_selected;
    m_selected = date;
    // Selecting a day always brings its month on show.
    m_month = QDate(date.year(), date.month(), 1);
    refresh();
    if (changed)
        Q_EMIT selectedDateChanged(date);
}

void DatePickerPanel::showMonth(QDate anyDay)
{
    // Clamps by whole months, so the first and last months stay reachable even when the bounds
    // fall mid-month.
    QDate month(anyDay.year(), anyDay.month(), 1);
    const QDate firstMonth(m_bounds.first.year(), m_bounds.first.month(), 1);
    const QDate lastMonth(m_bounds.last.year(), m_bounds.last.month(), 1);
    m_month = qBound(firstMonth, month, lastMonth);
    refresh();
}

void DatePickerPanel::showYears(bool years)
{
    m_years = years;
    refresh();
    if (years) {
        auto *scroll = static_cast<QScrollArea *>(m_yearGrid);
        auto *grid = static_cast<YearGrid *>(scroll->widget());
        const QRect r = grid->cellOf(m_month.year());
        // The y margin of half the viewport height brings the shown year to about the middle of
        // the list; focus then moves to the list so keys work at once.
        scroll->ensureVisible(r.center().x(), r.center().y(), 0, scroll->height() / 2);
        grid->setFocus(Qt::OtherFocusReason);
    } else {
        m_monthGrid->setFocus(Qt::OtherFocusReason);
    }
}

void DatePickerPanel::refresh()
{
    // The headline gives the weekday and month in full for Arabic and abbreviated for English.
    const QString pattern = isArabic(m_locale) ? u"dddd، d MMMM"_s : u"ddd, MMM d"_s;
    m_headline->setText(asciiDigits(m_locale.toString(m_selected, pattern)));
    m_monthButton->setText(m_locale.standaloneMonthName(m_month.month(), QLocale::LongFormat) + u' '
                           + QString::number(m_month.year()));
    m_monthButton->setAccessibleName(m_monthButton->text());
    const QColor fg = AppTheme::current().fg();
    m_monthButton->setIcon(appIcon(AppIconKind::ChevronDown, fg, 18));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // "Previous" points against the reading direction.
    m_previous->setIcon(appIcon(AppIconKind::ChevronStart, fg, 22, rtl));
    m_next->setIcon(appIcon(AppIconKind::ChevronEnd, fg, 22, rtl));
    const QDate firstMonth(m_bounds.first.year(), m_bounds.first.month(), 1);
    const QDate lastMonth(m_bounds.last.year(), m_bounds.last.month(), 1);
    // The month arrows are off on the year page and at the first or last bound month.
    m_previous->setEnabled(!m_years && m_month > firstMonth);
    m_next->setEnabled(!m_years && m_month < lastMonth);
    m_pages->setCurrentIndex(m_years ? 1 : 0);
    m_monthGrid->update();
    m_yearGrid->update();
    // The scroll area's widget is the YearGrid, repainted so the highlighted year follows the
    // shown month.
    if (auto *scroll = static_cast<QScrollArea *>(m_yearGrid); scroll->widget())
        scroll->widget()->update();
}

// ---------------------------------------------------------------------------------------------

TimePickerPanel::TimePickerPanel(QTime initial, const QLocale &locale, QWidget *parent)
    : QWidget(parent)
    , m_locale(locale)
{
    setObjectName(u"timePicker"_s);
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    // A 12-hour clock is used when the locale's short time format has an AM/PM marker.
    m_twelve = format.contains(u'a', Qt::CaseInsensitive);
    // An invalid initial time starts at midnight. This runs before the boxes and period buttons
    // exist, which is why refresh checks each of them for null.
    setTime(initial.isValid() ? initial : QTime(0, 0));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *caption = new QLabel(text(locale, u"selectTime"), this);
    caption->setFont(AppFont::cairo(13, 600));
    setTextRole(caption, TextRole::Muted);
    column->addWidget(caption);

    auto *hour = new TimeUnitBox(u"hourBox"_s, this);
    hour->setAccessibleName(text(locale, u"hour"));
    hour->textOf = [this] {
        // A 12-hour clock writes "9:30", a 24-hour one "09:30".
        if (m_twelve)
            return QString::number(m_hour % 12 == 0 ? 12 : m_hour % 12);
        return QString::number(m_hour).rightJustified(2, u'0');
    };
    hour->step = [this](int by) {
        // Wraps round the day: adding 24 keeps the sum positive, so 0 minus 1 becomes 23.
        m_hour = (m_hour + by + 24) % 24;
        refresh();
    };
    hour->typed = [this](int digit) {
        // Two digits typed in a row make the hour; a new first digit starts again.
        const int base = m_twelve ? (m_hour % 12 == 0 ? 12 : m_hour % 12) : m_hour;
        int value = base < 10 && base * 10 + digit <= (m_twelve ? 12 : 23) ? base * 10 + digit
                                                                           : digit;
        if (m_twelve) {
            const bool pm = m_hour >= 12;
            // Keeps the current half of the day: in the afternoon, 3 becomes 15; in the morning,
            // 12 becomes 0.
            value = qBound(1, value == 0 ? 12 : value, 12) % 12 + (pm ? 12 : 0);
        }
        m_hour = qBound(0, value, 23);
        refresh();
    };
    auto *minute = new TimeUnitBox(u"minuteBox"_s, this);
    minute->setAccessibleName(text(locale, u"minute"));
    minute->textOf = [this] { return QString::number(m_minute).rightJustified(2, u'0'); };
    minute->step = [this](int by) {
        // Wraps within the hour, so 59 plus 1 is 0.
        m_minute = (m_minute + by + 60) % 60;
        refresh();
    };
    minute->typed = [this](int digit) {
        // Same rule as hours: 5 then 3 gives 53; 53 then 7 starts over at 7.
        const int value = m_minute < 10 && m_minute * 10 + digit < 60 ? m_minute * 10 + digit
                                                                      : digit;
        m_minute = value;
        refresh();
    };
    m_hourBox = hour;
    m_minuteBox = minute;

    // Hours stay on the left of minutes in both languages, as clocks are written.
    auto *clock = new QWidget(this);
    clock->setLayoutDirection(Qt::LeftToRight);
    auto *row = new QHBoxLayout(clock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Stacks an up arrow, the box and a down arrow; the up icon is the down chevron turned 180
    // degrees. The arrows take no focus, so clicking them leaves the keyboard in the box.
    auto unitColumn = [&](TimeUnitBox *box) {
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        auto *up = iconButton(clock, box->accessibleName() + u" +"_s, box->objectName() + u"Up"_s);
        up->setIcon(appIcon(AppIconKind::ChevronDown, AppTheme::current().fgMuted(), 20));
        up->setIcon(QIcon(up->icon().pixmap(20, 20).transformed(QTransform().rotate(180))));
        auto *down = iconButton(clock,
                                box->accessibleName() + u" -"_s,
                                box->objectName() + u"Down"_s);
        down->setIcon(appIcon(AppIconKind::ChevronDown, AppTheme::current().fgMuted(), 20));
        up->setFixedSize(96, 28);
        down->setFixedSize(96, 28);
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        // The box is the context object, so these connections end when the box is deleted.
        connect(up, &QToolButton::clicked, box, [box] { box->step(1); });
        connect(down, &QToolButton::clicked, box, [box] { box->step(-1); });
        col->addWidget(up);
        col->addWidget(box);
        col->addWidget(down);
        return col;
    };
    row->addStretch(1);
    row->addLayout(unitColumn(hour));
    auto *colon = new QLabel(u":"_s, clock);
    colon->setFont(AppFont::cairo(36, 600));
    setTextRole(colon, TextRole::Body);
    row->addWidget(colon);
    row->addLayout(unitColumn(minute));
    row->addStretch(1);
    column->addWidget(clock);

    if (m_twelve) {
        m_period = new SegmentedButton(this);
        m_period->setObjectName(u"dayPeriod"_s);
        m_period->setSegments({{u"am"_s, locale.amText()}, {u"pm"_s, locale.pmText()}});
        m_period->setFixedWidth(200);
        // Changing the half keeps the hour on the clock face: 9 becomes 21 on pm, and 21 becomes 9
        // on am.
        connect(m_period, &SegmentedButton::selectionChanged, this, [this](const QString &value) {
            const bool pm = value == u"pm";
            m_hour = m_hour % 12 + (pm ? 12 : 0);
            refresh();
        });
        column->addWidget(m_period, 0, Qt::AlignHCenter);
    }
    refresh();
}

QTime TimePickerPanel::time() const
{
    return QTime(m_hour, m_minute);
}

void TimePickerPanel::setTime(QTime time)
{
    m_hour = time.hour();
    m_minute = time.minute();
    refresh();
}

void TimePickerPanel::refresh()
{
    // Keeps the AM/PM buttons matching m_hour after any change made through the boxes.
    if (m_period)
        m_period->setSelected(m_hour >= 12 ? u"pm"_s : u"am"_s);
    if (m_hourBox)
        m_hourBox->update();
    if (m_minuteBox)
        m_minuteBox->update();
}

// ---------------------------------------------------------------------------------------------

namespace {

// Shared frame of both pickers: a modal dialog that cancels on an outside tap, is at most 360
// wide, follows the locale's direction and has Cancel and OK. makePanel builds the panel with the
// dialog as parent; the panel is also handed back through panelSlot, since the dialog is the
// return value.
ModalDialog *pickerDialog(QWidget *context,
                          QWidget **panelSlot,
                          const std::function<QWidget *(QWidget *)> &makePanel)
{
    const QLocale locale = pickerLocale(context);
    auto *dialog = new ModalDialog(context, {.outsideTap = OutsideTap::Cancel, .maxWidth = 360});
    dialog->setLayoutDirection(isArabic(locale) ? Qt::RightToLeft : Qt::LeftToRight);
    QWidget *panel = makePanel(dialog);
    *panelSlot = panel;
    dialog->contentLayout()->addWidget(panel);
    dialog->addCancelButton(text(locale, u"cancel"));
    auto *ok = dialog->addActionButton(new QPushButton(text(locale, u"ok")));
    ok->setObjectName(u"dialogOk"_s);
    ok->setFont(AppFont::cairo(14, 700));
    ok->setCursor(Qt::PointingHandCursor);
    // OK accepts the dialog; Cancel and an outside tap give a result that is not Accepted.
    QObject::connect(ok, &QPushButton::clicked, dialog, &ModalDialog::accept);
    return dialog;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, PickDateOptions options)
{
    // Without a context there is no dialog, and the result is empty.
    if (!context)
        co_return std::nullopt;
    const DateBounds bounds = resolveDateBounds(options, QDate::currentDate());
    const QLocale locale = pickerLocale(context);
    QWidget *slot = nullptr;
    ModalDialog *dialog = pickerDialog(context, &slot, [&](QWidget *parent) {
        return new DatePickerPanel(bounds, locale, parent);
    });
    dialog->setObjectName(u"datePickerDialog"_s);
    dialog->setAccessibleName(text(locale, u"selectDate"));
    // A QPointer, so the finished handler sees null if the panel has already been deleted.
    QPointer<DatePickerPanel> panel = static_cast<DatePickerPanel *>(slot);
    // The keyboard starts on the selected day.
    dialog->setInitialFocus(panel->dayGrid());
    QObject::connect(panel, &DatePickerPanel::activated, dialog, &ModalDialog::accept);
    // The dialog is deleted later than it reports its result, so the panel is still there when
    // the result arrives; the guard is for the page going away with it.
    QDate chosen;
    // chosen lives in the coroutine frame until co_return, so the reference stays valid while the
    // coroutine waits on exec().
    QObject::connect(dialog, &ModalDialog::finished, dialog, [&chosen, panel](int) {
        if (panel)
            chosen = panel->selectedDate();
    });
    const int result = co_await dialog->exec();
    // A cancelled dialog and a date that was never read both give an empty result.
    if (result != ModalDialog::Accepted || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget *context)
{
    if (!context)
        co_return std::nullopt;
    const QLocale locale = pickerLocale(context);
    // Seconds are dropped; the picker opens at the current hour and minute.
    const QTime now = QTime::currentTime();
    QWidget *slot = nullptr;
    ModalDialog *dialog = pickerDialog(context, &slot, [&](QWidget *parent) {
        return new TimePickerPanel(QTime(now.hour(), now.minute()), locale, parent);
    });
    dialog->setObjectName(u"timePickerDialog"_s);
    dialog->setAccessibleName(text(locale, u"selectTime"));
    QPointer<TimePickerPanel> panel = static_cast<TimePickerPanel *>(slot);
    QTime chosen;
    // Copies the panel's time when the dialog finishes, before the panel can go away with it.
    QObject::connect(dialog, &ModalDialog::finished, dialog, [&chosen, panel](int) {
        if (panel)
            chosen = panel->time();
    });
    const int result = co_await dialog->exec();
    if (result != ModalDialog::Accepted || !chosen.isValid())
        co_return std::nullopt;
    co_return chosen;
}

#include "date_time_pickers.moc"
