#include "core/widgets/recycled_list.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHash>
#include <QScrollBar>

#include <algorithm>
#include <utility>

RecycledList::RecycledList(MakeRow make, BindRow bind, RowHeight height, QWidget *parent)
    : RecycledList(Rows{.make = {std::move(make)},
                        .bind = std::move(bind),
                        .height = [height = std::move(height)](int index,
                                                               int) { return height(index); }},
                   parent)
{
    m_followsWidth = false;
}

RecycledList::RecycledList(Rows rows, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_source(std::move(rows))
    , m_kindHasControls(m_source.make.size(), -1)
{
    Q_ASSERT(!m_source.make.empty() && m_source.bind && m_source.height);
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
    const Anchor before = anchor();
    const int beforeIndex = before.index;
    int anchorIndex = std::min(before.index, count - 1);
    if (m_source.key) {
        // The rows made keep their records; the view keeps the first of them that is still there
        // from the row at its top down.
        std::vector<std::pair<int, Row *>> made;
        for (Row &row : m_rows) {
            if (row.index >= beforeIndex && beforeIndex >= 0)
                made.emplace_back(row.index, &row);
        }
        std::sort(made.begin(), made.end(), [](const auto &a, const auto &b) {
            return a.first < b.first;
        });
        m_heights.resize(size_t(count));
        matchRowsByKey();
        anchorIndex = -1;
        for (const auto &[index, row] : made) {
            if (row->index >= 0) {
                anchorIndex = row->index;
                break;
            }
        }
    }
    m_heights.assign(size_t(count), 0);
    measureAll();
    updateRange();
    if (anchorIndex >= 0) {
        const int below = std::min(before.below, std::max(0, rowHeight(anchorIndex) - 1));
        scrollTo(rowTop(anchorIndex) + below);
    }
    placeRows(true);
}

// Gives each made row the index its record has now, or none; the key at the same index is tried
// first, so that a reload of the same rows asks for as many keys as there are rows made.
void RecycledList::matchRowsByKey()
{
    const int total = count();
    QHash<QString, int> where;
    bool indexed = false;
    std::vector<bool> taken(size_t(total), false);
    for (Row &row : m_rows) {
        if (row.index < 0)
            continue;
        int index = -1;
        if (row.index < total && m_source.key(row.index) == row.key) {
            index = row.index;
        } else {
            if (!indexed) {
                where.reserve(total);
                // The first row of a key wins, as a later row of the same key is another record.
                for (int i = total - 1; i >= 0; --i)
                    where.insert(m_source.key(i), i);
                indexed = true;
            }
            index = where.value(row.key, -1);
        }
        if (index >= 0 && (taken[size_t(index)] || kindOf(index) != row.kind))
            index = -1;
        if (index >= 0)
            taken[size_t(index)] = true;
        row.index = index;
    }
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
    // The row width may change with the margins.
    if (m_followsWidth && rowWidth() != m_width) {
        setCount(count());
        return;
    }
    updateRange();
    placeRows();
}

int RecycledList::rowWidth() const
{
    return std::max(0, viewport()->width() - m_margins.left() - m_margins.right());
}

int RecycledList::kindOf(int index) const
{
    if (!m_source.kind)
        return 0;
    const int kind = m_source.kind(index);
    Q_ASSERT(kind >= 0 && size_t(kind) < m_source.make.size());
    return std::clamp(kind, 0, int(m_source.make.size()) - 1);
}

int RecycledList::rowHeight(int index) const
{
    return m_heights[size_t(index)];
}

int RecycledList::rowTop(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    return m_margins.top() + m_tops[size_t(index)];
}

void RecycledList::measureAll()
{
    m_width = rowWidth();
    const RowHeightForWidth &height = m_source.estimate ? m_source.estimate : m_source.height;
    for (size_t i = 0; i < m_heights.size(); ++i)
        m_heights[i] = std::max(0, height(int(i), m_width));
    m_measured.assign(m_source.estimate ? m_heights.size() : 0, false);
    restack(0);
}

void RecycledList::restack(int from)
{
    m_tops.resize(m_heights.size() + 1);
    m_tops[0] = 0;
    for (size_t i = size_t(std::max(0, from)); i < m_heights.size(); ++i)
        m_tops[i + 1] = m_tops[i] + m_heights[i] + m_spacing;
}

// With an estimate: asks the true height of the rows about to be made, until those in view are
// all measured, keeping the row at the top of the view where it is.
void RecycledList::measureInView()
{
    if (!m_source.estimate || count() == 0)
        return;
    while (true) {
        const int offset = verticalScrollBar()->value();
        const int first = std::max(0, rowAtY(offset) - 1);
        const int last = std::min(count() - 1,
                                  rowAtY(offset + std::max(0, viewport()->height() - 1)) + 1);
        const Anchor kept = anchor();
        int changed = -1;
        for (int i = last; i >= first; --i) {
            if (m_measured[size_t(i)])
                continue;
            m_measured[size_t(i)] = true;
            const int height = std::max(0, m_source.height(i, m_width));
            if (height != m_heights[size_t(i)]) {
                m_heights[size_t(i)] = height;
                changed = i;
            }
        }
        if (changed < 0)
            return;
        restack(changed);
        updateRange();
        if (kept.index >= 0)
            scrollTo(rowTop(kept.index)
                     + std::min(kept.below, std::max(0, rowHeight(kept.index) - 1)));
    }
}

RecycledList::Anchor RecycledList::anchor() const
{
    if (count() == 0)
        return {};
    const int offset = verticalScrollBar()->value();
    const int index = rowAtY(offset);
    return {index, offset - rowTop(index)};
}

void RecycledList::scrollTo(int value)
{
    const bool placing = m_placing;
    m_placing = true;
    verticalScrollBar()->setValue(value);
    m_placing = placing;
}

void RecycledList::widthMaybeChanged()
{
    if (m_followsWidth && rowWidth() != m_width && count() > 0) {
        const Anchor kept = anchor();
        measureAll();
        updateRange();
        scrollTo(rowTop(kept.index) + std::min(kept.below, std::max(0, rowHeight(kept.index) - 1)));
    } else {
        updateRange();
    }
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
    QScrollBar *bar = verticalScrollBar();
    const int height = viewport()->height();
    for (int round = 0; round < 2; ++round) {
        const int top = rowTop(index);
        const int bottom = top + rowHeight(index);
        if (top < bar->value())
            bar->setValue(top);
        else if (bottom > bar->value() + height)
            bar->setValue(std::min(top, bottom - height));
        // A value the bar already had moves nothing, yet the row may not be made yet. Made, its
        // true height may differ from the estimate: once more with it.
        placeRows();
        if (m_measured.empty() || rowTop(index) == top)
            break;
    }
}

void RecycledList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    widthMaybeChanged();
}

bool RecycledList::viewportEvent(QEvent *event)
{
    // The viewport narrows without the list resizing when the scroll bar appears.
    if (event->type() == QEvent::Resize && !m_placing)
        widthMaybeChanged();
    return QAbstractScrollArea::viewportEvent(event);
}

void RecycledList::scrollContentsBy(int, int dy)
{
    if (m_placing)
        return;
    // All rows move at once, and only what comes into view is painted anew where Qt can scroll
    // what was painted; placing moves none of them again.
    viewport()->scroll(0, dy);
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
    const bool placing = m_placing;
    m_placing = true;
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, contentHeight() - page));
    m_placing = placing;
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
    if (rowTop(index) < offset)
        return std::min(index + 1, count() - 1);
    return index;
}

size_t RecycledList::makeRow(int kind)
{
    Row row;
    row.kind = kind;
    row.widget = m_source.make[size_t(kind)](viewport());
    collectControls(row);
    m_rows.push_back(std::move(row));
    return m_rows.size() - 1;
}

// Controls are collected in the row's own focus order, then taken out of the window's chain
// (they keep click focus); the list moves Tab through them itself. Those collected before have
// lost their Tab focus already: they count by being known.
void RecycledList::collectControls(Row &row)
{
    const QList<QPointer<QWidget>> known = std::exchange(row.controls, {});
    QList<QWidget *> inside{row.widget};
    inside += row.widget->findChildren<QWidget *>();
    for (QWidget *w = row.widget; w; w = w->nextInFocusChain()) {
        if (inside.contains(w) && ((w->focusPolicy() & Qt::TabFocus) || known.contains(w))) {
            row.controls.append(w);
            w->setFocusPolicy(Qt::FocusPolicy(w->focusPolicy() & ~Qt::TabFocus));
        }
        if (w->nextInFocusChain() == row.widget)
            break;
    }
    for (QWidget *w : std::as_const(inside))
        w->installEventFilter(this);
    signed char &hasControls = m_kindHasControls[size_t(row.kind)];
    if (!row.controls.isEmpty())
        hasControls = 1;
    else if (hasControls < 0)
        hasControls = 0;
}

void RecycledList::rowControlsChanged(QWidget *widget)
{
    for (Row &row : m_rows) {
        if (row.widget == widget) {
            collectControls(row);
            return;
        }
    }
}

void RecycledList::bindRow(Row &row, int index)
{
    row.index = index;
    if (m_source.key)
        row.key = m_source.key(index);
    m_source.bind(row.widget, index);
}

void RecycledList::placeRows(bool rebindAll)
{
    const bool placing = m_placing;
    m_placing = true;
    measureInView();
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
    std::vector<std::vector<size_t>> spare(m_source.make.size());
    std::vector<bool> shown(size_t(std::max(0, last - first + 1)), false);
    for (Row &row : m_rows) {
        if (row.index >= first && row.index <= last && row.index < total
            && !shown[size_t(row.index - first)] && (!rebindAll || row.kind == kindOf(row.index))) {
            shown[size_t(row.index - first)] = true;
            if (rebindAll)
                bindRow(row, row.index);
            continue;
        }
        // A control of a row that goes would otherwise keep the focus while showing another row.
        if (focused && row.widget->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        // Hidden only if no row comes to need it: shown again, a row would be laid out anew.
        row.index = -1;
        spare[size_t(row.kind)].push_back(size_t(&row - m_rows.data()));
    }
    // Positions, not pointers: m_rows grows below.
    for (int index = first; index <= last; ++index) {
        if (shown[size_t(index - first)])
            continue;
        const int kind = kindOf(index);
        size_t at;
        if (!spare[size_t(kind)].empty()) {
            at = spare[size_t(kind)].back();
            spare[size_t(kind)].pop_back();
        } else {
            at = makeRow(kind);
        }
        const bool shownBefore = !m_rows[at].widget->isHidden();
        bindRow(m_rows[at], index);
        if (shownBefore)
            showMadeChildren(m_rows[at].widget);
    }
    for (const std::vector<size_t> &left : spare) {
        for (const size_t at : left)
            m_rows[at].widget->hide();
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
    const int width = rowWidth();
    for (Row &row : m_rows) {
        if (row.index < 0)
            continue;
        const QRect place(left, rowTop(row.index) - offset, width, rowHeight(row.index));
        if (row.widget->geometry() != place)
            row.widget->setGeometry(place);
        row.widget->show();
    }
    m_placing = placing;
}

// What a bind made in a row that stays shown is shown at once, as showing the row would show it;
// a widget hidden on purpose stays hidden.
void RecycledList::showMadeChildren(QWidget *row)
{
    const QList<QWidget *> children = row->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->isHidden() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)
            && child->parentWidget()->isVisible())
            child->show();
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
        if (m_kindHasControls[size_t(kindOf(index))] == 0)
            continue;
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

// Tab (or Shift+Tab) out of the list: on from the list itself in the window's chain, as a
// dialog that keeps Tab among its own controls sees it (none of the rows' controls is in the
// chain).
bool RecycledList::leave(bool next)
{
    if (QApplication::focusWidget() != this)
        setFocus(Qt::OtherFocusReason);
    return QAbstractScrollArea::focusNextPrevChild(next);
}

bool RecycledList::focusNextPrevChild(bool next)
{
    QWidget *focused = QApplication::focusWidget();
    // The list holds the focus itself once the focused row scrolled away: Tab goes on in view.
    if (focused == this && next && focusRow(rowInView(true), true))
        return true;
    const Row *row = rowHolding(focused);
    if (!row)
        return QAbstractScrollArea::focusNextPrevChild(next);
    const QList<QWidget *> controls = usableControls(*row);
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
    return leave(next);
}

void RecycledList::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    const bool forward = event->reason() == Qt::TabFocusReason;
    if (!forward && event->reason() != Qt::BacktabFocusReason)
        return;
    // Entering by Tab starts at the first row in view; by Shift+Tab at the last one.
    if (!focusRow(rowInView(forward), forward))
        leave(forward);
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
