#include "core/widgets/recycled_list.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>

#include <algorithm>

RecycledList::RecycledList(MakeRow make, BindRow bind, RowHeight height, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_make(std::move(make))
    , m_bind(std::move(bind))
    , m_height(std::move(height))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The list takes Tab focus only to hand it on to a row's first (or last) control; the rows'
    // controls are reached through the list, never straight from the window's focus chain,
    // since the order they were made in is not the order they are shown in.
    setFocusPolicy(Qt::TabFocus);
    verticalScrollBar()->setSingleStep(40);
}

RecycledList::~RecycledList() = default;

void RecycledList::setCount(int count)
{
    count = std::max(0, count);
    m_tops.assign(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        m_tops[size_t(i) + 1] = m_tops[size_t(i)] + std::max(0, m_height(i)) + m_spacing;
    updateRange();
    placeRows(true);
}

void RecycledList::setSpacing(int spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    setCount(count());
}

void RecycledList::setMargins(const QMargins &margins)
{
    if (margins == m_margins)
        return;
    m_margins = margins;
    updateRange();
    placeRows();
}

QWidget *RecycledList::rowWidget(int index) const
{
    for (const Row &row : m_rows) {
        if (row.index == index && index >= 0)
            return row.widget;
    }
    return nullptr;
}

QList<QWidget *> RecycledList::rowWidgets() const
{
    std::vector<const Row *> shown;
    for (const Row &row : m_rows) {
        if (row.index >= 0)
            shown.push_back(&row);
    }
    std::sort(shown.begin(), shown.end(), [](const Row *a, const Row *b) {
        return a->index < b->index;
    });
    QList<QWidget *> widgets;
    for (const Row *row : shown)
        widgets.append(row->widget);
    return widgets;
}

int RecycledList::rowOf(const QWidget *widget) const
{
    const Row *row = rowHolding(widget);
    return row ? row->index : -1;
}

void RecycledList::scrollToRow(int index)
{
    if (index < 0 || index >= count())
        return;
    const int top = m_margins.top() + m_tops[size_t(index)];
    const int bottom = top + m_tops[size_t(index) + 1] - m_tops[size_t(index)] - m_spacing;
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + height)
        bar->setValue(std::min(top, bottom - height));
    // A value the bar already had moves nothing, yet the row may not be made yet.
    placeRows();
}

void RecycledList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
    placeRows();
}

void RecycledList::scrollContentsBy(int, int)
{
    placeRows();
}

int RecycledList::contentHeight() const
{
    const int rows = count() > 0 ? m_tops.back() - m_spacing : 0;
    return m_margins.top() + rows + m_margins.bottom();
}

void RecycledList::updateRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, contentHeight() - page));
}

// The row under a content position (clamped to the first and the last row).
int RecycledList::rowAtY(int y) const
{
    const auto at = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y - m_margins.top());
    return std::clamp(int(at - m_tops.begin()) - 1, 0, std::max(0, count() - 1));
}

// The first row wholly in view (or the last one, with `first` false); -1 when there is none.
int RecycledList::rowInView(bool first) const
{
    if (count() == 0)
        return -1;
    const int offset = verticalScrollBar()->value();
    if (!first)
        return rowAtY(offset + viewport()->height() - 1);
    const int index = rowAtY(offset);
    if (m_margins.top() + m_tops[size_t(index)] < offset)
        return std::min(index + 1, count() - 1);
    return index;
}

size_t RecycledList::makeRow()
{
    Row row;
    row.widget = m_make(viewport());
    // Controls are collected in the row's own focus order, then taken out of the window's chain
    // (they keep click focus); the list moves Tab through them itself.
    QList<QWidget *> inside{row.widget};
    inside += row.widget->findChildren<QWidget *>();
    for (QWidget *w = row.widget; w; w = w->nextInFocusChain()) {
        if (inside.contains(w) && (w->focusPolicy() & Qt::TabFocus)) {
            row.controls.append(w);
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        }
        if (w->nextInFocusChain() == row.widget)
            break;
    }
    for (QWidget *w : std::as_const(inside))
        w->installEventFilter(this);
    m_rows.push_back(std::move(row));
    return m_rows.size() - 1;
}

void RecycledList::placeRows(bool rebindAll)
{
    const int total = count();
    const int offset = verticalScrollBar()->value();
    int first = 0;
    int last = -1;
    if (total > 0) {
        // One row beyond each edge, so that Tab always has a made row to go to.
        first = std::max(0, rowAtY(offset) - 1);
        last = std::min(total - 1, rowAtY(offset + std::max(0, viewport()->height() - 1)) + 1);
    }

    QWidget *focused = QApplication::focusWidget();
    std::vector<size_t> spare;
    std::vector<bool> shown(size_t(std::max(0, last - first + 1)), false);
    for (Row &row : m_rows) {
        if (row.index >= first && row.index <= last && row.index < total) {
            shown[size_t(row.index - first)] = true;
            if (rebindAll)
                m_bind(row.widget, row.index);
            continue;
        }
        // A control of a row that goes would otherwise keep the focus while showing another row.
        if (focused && row.widget->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        row.index = -1;
        row.widget->hide();
        spare.push_back(size_t(&row - m_rows.data()));
    }
    // Positions, not pointers: m_rows grows below.
    for (int index = first; index <= last; ++index) {
        if (shown[size_t(index - first)])
            continue;
        size_t at;
        if (!spare.empty()) {
            at = spare.back();
            spare.pop_back();
        } else {
            at = makeRow();
        }
        m_rows[at].index = index;
        m_bind(m_rows[at].widget, index);
    }

    // New rows: rows not needed now are let go rather than kept hidden.
    if (rebindAll) {
        const auto unused = std::stable_partition(m_rows.begin(), m_rows.end(), [](const Row &row) {
            return row.index >= 0;
        });
        for (auto row = unused; row != m_rows.end(); ++row) {
            row->widget->setParent(nullptr);
            row->widget->deleteLater();
        }
        m_rows.erase(unused, m_rows.end());
    }

    const int left = m_margins.left();
    const int width = std::max(0, viewport()->width() - m_margins.left() - m_margins.right());
    for (Row &row : m_rows) {
        if (row.index < 0)
            continue;
        const int top = m_margins.top() + m_tops[size_t(row.index)] - offset;
        const int height = m_tops[size_t(row.index) + 1] - m_tops[size_t(row.index)] - m_spacing;
        row.widget->setGeometry(left, top, width, height);
        row.widget->show();
    }
}

const RecycledList::Row *RecycledList::rowHolding(const QWidget *widget) const
{
    for (const Row &row : m_rows) {
        if (row.index >= 0 && widget && (row.widget == widget || row.widget->isAncestorOf(widget)))
            return &row;
    }
    return nullptr;
}

QList<QWidget *> RecycledList::usableControls(const Row &row) const
{
    QList<QWidget *> usable;
    for (const QPointer<QWidget> &control : row.controls) {
        if (control && control->isEnabled() && control->isVisibleTo(row.widget))
            usable.append(control);
    }
    return usable;
}

// Focuses the first (or last) control of row `index` or of the nearest row after (or before) it
// that has one; false when none has.
bool RecycledList::focusRow(int index, bool first)
{
    for (; index >= 0 && index < count(); index += first ? 1 : -1) {
        scrollToRow(index);
        const QWidget *widget = rowWidget(index);
        const Row *row = rowHolding(widget);
        const QList<QWidget *> controls = row ? usableControls(*row) : QList<QWidget *>();
        if (!controls.isEmpty()) {
            (first ? controls.first() : controls.last())
                ->setFocus(first ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// The widget Tab (or Shift+Tab) reaches after the list: the window's chain from the list
// itself, leaving out the list's own widgets.
QWidget *RecycledList::neighbourOutside(bool next) const
{
    QWidget *w = const_cast<RecycledList *>(this);
    while (true) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return nullptr;
        if (isAncestorOf(w) || w->window() != window())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible()
            && !w->focusProxy())
            return w;
    }
}

bool RecycledList::focusNextPrevChild(bool next)
{
    // The list holds the focus itself once the focused row scrolled away: Tab goes on in view.
    if (QApplication::focusWidget() == this && next && focusRow(rowInView(true), true))
        return true;
    const Row *row = rowHolding(QApplication::focusWidget());
    if (!row) {
        QWidget *outside = neighbourOutside(next);
        if (QApplication::focusWidget() == this && outside) {
            outside->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
    const QList<QWidget *> controls = usableControls(*row);
    const QWidget *focused = QApplication::focusWidget();
    qsizetype at = controls.size() - 1;
    while (at >= 0 && controls[at] != focused && !controls[at]->isAncestorOf(focused))
        --at;
    const qsizetype to = at < 0 ? (next ? 0 : controls.size() - 1) : at + (next ? 1 : -1);
    if (to >= 0 && to < controls.size()) {
        controls[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (focusRow(row->index + (next ? 1 : -1), next))
        return true;
    if (QWidget *outside = neighbourOutside(next)) {
        outside->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void RecycledList::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (!forward && event->reason() != Qt::BacktabFocusReason)
        return;
    // Entering by Tab starts at the first row in view; by Shift+Tab at the last one.
    if (focusRow(rowInView(forward), forward))
        return;
    if (QWidget *outside = neighbourOutside(forward))
        outside->setFocus(event->reason());
}

bool RecycledList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // A control that takes the focus brings its whole row into view.
        if (const Row *row = rowHolding(qobject_cast<QWidget *>(watched)))
            scrollToRow(row->index);
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

QSize RecycledList::sizeHint() const
{
    return QSize(320, 480);
}
