/*
 * A pill-shaped row of mutually exclusive segments, with the selection kept as an index into
 * m_segments. setSegments keeps the selected value across a new list. A press and release on the
 * same segment, or a Left/Right arrow key, go through choose, which repaints, announces the move
 * and emits selectionChanged with the segment's value. segmentRect splits the width evenly and
 * mirrors it in right-to-left layouts, and painting, hit testing and itemRect all rely on it.
 */
#include "core/widgets/segmented_button.h"

#include "core/theme/app_theme.h"
#include "core/widgets/app_icons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {
constexpr int segmentHeight = 40;
constexpr int checkSize = 16;
constexpr int padH = 14;
} // namespace

SegmentedButton::SegmentedButton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"segmentedButton"_s);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(AppFont::cairo(13, AppTheme::current().segmented.textWeight));
}

void SegmentedButton::setSegments(const QList<Segment> &segments)
{
    // Read before m_segments is replaced, so the same value stays selected if the new list still
    // has it.
    const QString was = selected();
    m_segments = segments;
    m_selected = -1;
    setSelected(was);
    updateGeometry();
    update();
}

void SegmentedButton::setSelected(const QString &value)
{
    // A value that matches no segment selects the first one rather than none. With duplicate
    // values the last match wins, since the loop does not stop. No selectionChanged is emitted
    // here.
    m_selected = m_segments.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i].value == value)
            m_selected = i;
    }
    refreshAccessibleName();
    update();
}

QString SegmentedButton::selected() const
{
    return m_selected >= 0 && m_selected < m_segments.size() ? m_segments[m_selected].value
                                                             : QString();
}

void SegmentedButton::setMutedUnselected(bool muted)
{
    m_mutedUnselected = muted;
    update();
}

QSize SegmentedButton::sizeHint() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const Segment &segment : m_segments)
        widest = qMax(widest, fm.horizontalAdvance(segment.label));
    // Every segment gets room for the widest label, padding on both sides, and the check mark with
    // its 6-pixel gap, so selecting never forces elision. For example, a widest label of 60 gives
    // 60 + 28 + 16 + 6 = 110 per segment.
    const int each = widest + 2 * padH + checkSize + 6;
    return {qMax(1, int(m_segments.size())) * each, segmentHeight};
}

QSize SegmentedButton::minimumSizeHint() const
{
    return {int(m_segments.size()) * 56, segmentHeight};
}

QRect SegmentedButton::segmentRect(int index) const
{
    if (m_segments.isEmpty())
        return {};
    const int count = int(m_segments.size());
    // Edges come from an integer proportional split, so the rounding is spread and neighbours
    // share edges with no gap. For example, width 100 with 3 segments gives edges 0, 33, 66, 100,
    // so widths of 33, 33 and 34.
    const int x0 = index * width() / count;
    const int x1 = (index + 1) * width() / count;
    const QRect logical(x0, 0, x1 - x0, height());
    return QStyle::visualRect(layoutDirection(), rect(), logical);
}

int SegmentedButton::segmentAt(QPoint pos) const
{
    for (int i = 0; i < m_segments.size(); ++i) {
        if (segmentRect(i).contains(pos))
            return i;
    }
    return -1;
}

void SegmentedButton::paintEvent(QPaintEvent *)
{
    const AppTheme::Segmented &s = AppTheme::current().segmented;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on pixel centres, and half the height as
    // radius gives fully round ends.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = outer.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);

    p.fillPath(shape, s.background);
    p.save();
    // Clipping to the pill keeps the square fills of the end segments inside the rounded corners.
    p.setClipPath(shape);
    const QFontMetrics fm(font());
    for (int i = 0; i < m_segments.size(); ++i) {
        const QRect r = segmentRect(i);
        const bool selected = i == m_selected;
        if (selected)
            p.fillRect(r, s.selectedBackground);
        else if (i == m_pressed) {
            QColor press = s.foreground;
            press.setAlphaF(0.08f);
            p.fillRect(r, press);
        }
        QColor fg = selected ? s.selectedForeground
                             : (m_mutedUnselected ? AppTheme::current().fgMuted() : s.foreground);
        if (!isEnabled())
            fg.setAlphaF(0.38f);
        // Room for the label leaves 8 pixels on each side and, on the selected segment, the check
        // and its gap.
        const QString label = fm.elidedText(m_segments[i].label,
                                            Qt::ElideRight,
                                            r.width() - 2 * 8 - (selected ? checkSize + 6 : 0));
        const int textWidth = fm.horizontalAdvance(label);
        const int total = textWidth + (selected ? checkSize + 6 : 0);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The check and the label are centred as one group. Left-to-right puts the check first and
        // shifts the text past it; right-to-left leaves the text at x and puts the check at the
        // group's right end.
        int x = r.center().x() - total / 2;
        if (selected) {
            const QRectF check(rtl ? x + total - checkSize : x,
                               r.center().y() - checkSize / 2.0 + 1,
                               checkSize,
                               checkSize);
            paintAppIcon(p, AppIconKind::Check, check, fg);
            if (!rtl)
                x += checkSize + 6;
        }
        p.setPen(fg);
        p.drawText(QRect(x, r.top(), textWidth + 1, r.height()), Qt::AlignCenter, label);
    }
    p.restore();

    // Outline and the lines between segments.
    p.setPen(QPen(s.border, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    for (int i = 1; i < m_segments.size(); ++i) {
        const QRect r = segmentRect(i);
        // Each divider is the edge segment i shares with segment i-1. In right-to-left layouts
        // segment i-1 lies to the right, so that edge is r.right() + 1.
        const qreal x = layoutDirection() == Qt::RightToLeft ? r.right() + 1 : r.left();
        p.drawLine(QPointF(x, outer.top()), QPointF(x, outer.bottom()));
    }
    // The focus ring is drawn one pixel inside the outline.
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::current().fields.focusedBorder, 2));
        p.drawRoundedRect(outer.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
}

void SegmentedButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press only marks the segment. The selection changes on release over the same segment, so
    // dragging off cancels it.
    m_pressed = segmentAt(event->position().toPoint());
    update();
}

void SegmentedButton::mouseReleaseEvent(QMouseEvent *event)
{
    const int at = segmentAt(event->position().toPoint());
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    if (at >= 0 && at == pressed)
        choose(at);
}

void SegmentedButton::keyPressEvent(QKeyEvent *event)
{
    if (m_segments.isEmpty())
        return QWidget::keyPressEvent(event);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int step = 0;
    if (event->key() == Qt::Key_Right)
        step = rtl ? -1 : 1;
    else if (event->key() == Qt::Key_Left)
        step = rtl ? 1 : -1;
    if (step == 0)
        return QWidget::keyPressEvent(event);
    // Arrow keys move one segment and stop at the ends without wrapping. Right-to-left reverses
    // the step so Right still moves to the visually right segment.
    const int next = qBound(0, m_selected + step, int(m_segments.size()) - 1);
    if (next != m_selected)
        choose(next);
}

void SegmentedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void SegmentedButton::choose(int index)
{
    // Mouse and keys both land here, so a disabled widget never changes its selection. Repeats and
    // out-of-range indexes are ignored.
    if (!isEnabled() || index == m_selected || index < 0 || index >= m_segments.size())
        return;
    const int was = m_selected;
    m_selected = index;
    refreshAccessibleName();
    update();
    announceMove(this, was, index);
    Q_EMIT selectionChanged(m_segments[index].value);
}

// These item accessors report segments by index, with the same rectangles used for painting and
// hit testing.
int SegmentedButton::itemCount() const
{
    return int(m_segments.size());
}

QString SegmentedButton::itemName(int index) const
{
    // value() returns a default Segment for an index out of range, so the name is empty.
    return m_segments.value(index).label;
}

QRect SegmentedButton::itemRect(int index) const
{
    return segmentRect(index);
}

bool SegmentedButton::itemChecked(int index) const
{
    return index == m_selected;
}

void SegmentedButton::refreshAccessibleName()
{
    QStringList labels;
    for (const Segment &segment : std::as_const(m_segments))
        labels.append(segment.label);
    // The name lists every label and the description names the selected one, so both must be
    // refreshed whenever the segments or the selection change.
    setAccessibleName(labels.join(u" / "_s));
    setAccessibleDescription(m_selected >= 0 ? m_segments[m_selected].label : QString());
}
