/*
 * Places items left to right, wrapping to a new row when the next one would pass the right edge,
 * mirrored in a right-to-left layout. arrange both measures and places: heightForWidth runs it
 * without applying, setGeometry with, so reserved and placed heights agree. Empty items take no
 * space.
 */
#include "core/widgets/flow_layout.h"

#include <QGuiApplication>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , m_hSpacing(horizontalSpacing)
    , m_vSpacing(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt shrinks m_items, so the loop ends once the list is empty.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row, as wide as everything side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (width > 0 ? m_hSpacing : 0);
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QWidget *owner = parentWidget();
    const bool rtl = owner ? owner->layoutDirection() == Qt::RightToLeft
                           : QGuiApplication::layoutDirection() == Qt::RightToLeft;
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // An item wider than the area is cut to the area width.
        const int w = qMin(hint.width(), qMax(0, area.width()));
        // Wraps only an item that is not first in its row. Example: width 100, spacing 8, items 40
        // wide: x runs 0, 48, then 96 + 40 > 100 sends the third down.
        if (x > area.x() && x + w > area.right() + 1) {
            x = area.x();
            y += rowHeight + m_vSpacing;
            rowHeight = 0;
        }
        if (apply) {
            QRect placed(x, y, w, hint.height());
            if (rtl)
                placed.moveLeft(area.right() - (x - area.x()) - w + 1);
            item->setGeometry(placed);
        }
        x += w + m_hSpacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // Height from rect's top: margins, rows and the spacing between them; with no items, just the
    // two margins.
    return y + rowHeight - rect.y() + m.bottom();
}
