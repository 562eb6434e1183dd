/*
 * Lays out one item at a width capped by m_maxWidth, centred across the contents rect, and placed
 * at the top or vertically centred by m_placement. setMaxWidth and setPlacement invalidate only on
 * a real change, which triggers a new setGeometry pass. heightForWidth and setGeometry share
 * innerWidth and itemHeightFor, so the height a parent reserves is the height the item then gets.
 */
#include "core/widgets/desktop_clamp_layout.h"

#include <QWidget>

#include <algorithm>

DesktopClampLayout::DesktopClampLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

DesktopClampLayout::~DesktopClampLayout()
{
    // The layout owns its item; takeAt gives ownership back by clearing m_item first.
    delete m_item;
}

void DesktopClampLayout::setMaxWidth(int maxWidth)
{
    if (m_maxWidth == maxWidth)
        return;
    m_maxWidth = maxWidth;
    invalidate();
}

void DesktopClampLayout::setPlacement(Placement placement)
{
    if (m_placement == placement)
        return;
    m_placement = placement;
    invalidate();
}

void DesktopClampLayout::addItem(QLayoutItem *item)
{
    // One item only: a second replaces the first, which would otherwise leak.
    delete m_item;
    m_item = item;
}

QLayoutItem *DesktopClampLayout::itemAt(int index) const
{
    return index == 0 ? m_item : nullptr;
}

QLayoutItem *DesktopClampLayout::takeAt(int index)
{
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem *item = m_item;
    m_item = nullptr;
    return item;
}

int DesktopClampLayout::count() const
{
    return m_item ? 1 : 0;
}

int DesktopClampLayout::innerWidth(int outerWidth) const
{
    // Example: an outer width of 1000 with a maximum of 600 gives 600, 400 gives 400, and a
    // negative maximum passes 1000 through.
    return m_maxWidth < 0 ? outerWidth : std::min(outerWidth, m_maxWidth);
}

int DesktopClampLayout::itemHeightFor(int width) const
{
    if (!m_item)
        return 0;
    const int wanted = m_item->hasHeightForWidth() ? m_item->heightForWidth(width)
                                                   : m_item->sizeHint().height();
    // The item's minimum height is a floor under any height-for-width answer.
    return std::max(wanted, m_item->minimumSize().height());
}

QSize DesktopClampLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    QSize hint = m_item ? m_item->sizeHint() : QSize(0, 0);
    if (m_maxWidth >= 0)
        hint.setWidth(std::min(hint.width(), m_maxWidth));
    return hint + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize DesktopClampLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Not clamped to m_maxWidth, so the item's minimum width still holds below the maximum.
    const QSize min = m_item ? m_item->minimumSize() : QSize(0, 0);
    return min + QSize(m.left() + m.right(), m.top() + m.bottom());
}

Qt::Orientations DesktopClampLayout::expandingDirections() const
{
    // Always horizontal, so the parent hands over its full width and the centring happens here.
    Qt::Orientations directions = Qt::Horizontal;
    if (m_item && (m_item->expandingDirections() & Qt::Vertical))
        directions |= Qt::Vertical;
    return directions;
}

bool DesktopClampLayout::hasHeightForWidth() const
{
    return m_item && m_item->hasHeightForWidth();
}

int DesktopClampLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int inner = innerWidth(std::max(0, width - m.left() - m.right()));
    return itemHeightFor(inner) + m.top() + m.bottom();
}

void DesktopClampLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect area = contentsRect();
    // Example: an area 1000 wide at x 0 with a maximum of 600 gives width 600 at x 200.
    const int width = std::max(innerWidth(area.width()), 0);
    const int x = area.x() + (area.width() - width) / 2;
    int height = area.height();
    // Only an item that does not grow vertically gets its wanted height, capped by the area;
    // Centre placement then has room to centre it.
    if (!(m_item->expandingDirections() & Qt::Vertical))
        height = std::min(area.height(), itemHeightFor(width));
    const int y = m_placement == Placement::Top ? area.y()
                                                : area.y() + (area.height() - height) / 2;
    m_item->setGeometry(QRect(x, y, width, height));
}
