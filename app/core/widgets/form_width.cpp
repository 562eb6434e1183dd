/*
 * Holds one child at a capped width, deciding wide or narrow from its window's width (over 700),
 * not from DesktopLayout's rule. watchWindow filters the current window's resizes; relayout then
 * updates m_wide, asks the parent for new geometry on a flip, and places the child by hand without
 * a QLayout. heightForWidth and sizeHint use relayout's margins and widths.
 */
#include "core/widgets/form_width.h"

#include <QEvent>
#include <QResizeEvent>

FormWidth::FormWidth(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_maxWidth(maxWidth)
{
    child->setParent(this);
    // Expanding across with height-for-width, so the parent gives it the full width and asks how
    // tall that makes it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    watchWindow();
}

QMargins FormWidth::marginsFor(bool wide) const
{
    return wide ? QMargins(28, 20, 28, 32) : QMargins(16, 16, 16, 16);
}

int FormWidth::childWidth(int width, bool wide) const
{
    const QMargins m = marginsFor(wide);
    const int available = qMax(0, width - m.left() - m.right());
    return wide ? qMin(available, m_maxWidth) : available;
}

int FormWidth::heightForWidth(int width) const
{
    if (!m_child)
        return 0;
    const QMargins m = marginsFor(m_wide);
    const int w = childWidth(width, m_wide);
    const int h = m_child->hasHeightForWidth() ? m_child->heightForWidth(w)
                                               : m_child->sizeHint().height();
    return qMax(h, m_child->minimumSizeHint().height()) + m.top() + m.bottom();
}

QSize FormWidth::sizeHint() const
{
    const QMargins m = marginsFor(m_wide);
    const int w = m_child ? qMin(m_child->sizeHint().width(), m_maxWidth) : 0;
    return {w + m.left() + m.right(), heightForWidth(w + m.left() + m.right())};
}

QSize FormWidth::minimumSizeHint() const
{
    const QMargins m = marginsFor(m_wide);
    const QSize child = m_child ? m_child->minimumSizeHint() : QSize();
    return {child.width() + m.left() + m.right(), child.height() + m.top() + m.bottom()};
}

void FormWidth::watchWindow()
{
    QWidget *now = window();
    // Runs on every show and reparent; only a new window moves the filter.
    if (now == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = now;
    // Its own resizes come through resizeEvent, so it never filters itself.
    if (m_window && m_window != this)
        m_window->installEventFilter(this);
    relayout();
}

bool FormWidth::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchWindow();
    else if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QWidget::event(event);
}

bool FormWidth::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void FormWidth::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void FormWidth::relayout()
{
    const int windowWidth = m_window ? m_window->width() : width();
    const bool wide = windowWidth > wideAbove;
    if (wide != m_wide) {
        m_wide = wide;
        updateGeometry();
    }
    if (!m_child)
        return;
    const QMargins m = marginsFor(wide);
    const int w = childWidth(width(), wide);
    // Example: width 1000, wide, maximum 480: available 944, a child 480 wide at x 260. Narrow:
    // the full width less 32, at x 16.
    const int x = wide ? (width() - w) / 2 : m.left();
    // The child gets the full height less the margins, not its own height-for-width.
    const int h = qMax(0, height() - m.top() - m.bottom());
    m_child->setGeometry(x, m.top(), w, h);
}
