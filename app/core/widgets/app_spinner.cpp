/*
 * Draws an indeterminate spinner as a pure function of elapsed milliseconds. The arc turns
 * clockwise once every 1400 ms while its length swings between 30 and 270 degrees every 1330 ms.
 * AppSpinner starts an elapsed timer when it is built and runs a 16 ms timer only while shown.
 * Each tick only schedules a repaint, which reads the clock again, so the motion follows real time
 * rather than the number of ticks. The colour falls back to the palette's gold until one is set.
 */
#include "core/widgets/app_spinner.h"

#include "core/theme/app_palette.h"

#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {
constexpr int frameMs = 16;
constexpr qreal turnMs = 1400;    // one full turn of the arc
constexpr qreal breatheMs = 1330; // the arc grows and shrinks once in this time
} // namespace

void paintSpinner(
    QPainter &p, const QRectF &rect, const QColor &color, qreal strokeWidth, qint64 phaseMs)
{
    // The stroke width comes off the box, so the pen stays inside the rect: a 24-pixel rect with a
    // 3-pixel stroke gives a centred 21-pixel arc box.
    const qreal side = qMin(rect.width(), rect.height()) - strokeWidth;
    if (side <= 0)
        return;
    const QRectF arc(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // Start with a long arc, so the first frame already reads as a spinner.
    phaseMs += qint64(breatheMs / 2);
    // At phase 0 the shifted 665 ms gives 665/1400 = 0.475 of a turn, or 171 degrees.
    const qreal rotation = std::fmod(qreal(phaseMs) / turnMs, 1.0) * 360.0;
    const qreal wave = (1 - std::cos(std::fmod(qreal(phaseMs) / breatheMs, 1.0) * 2 * M_PI)) / 2;
    const qreal sweep = 30 + wave * 240;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles anticlockwise in sixteenths of a degree; the arc turns clockwise.
    p.drawArc(arc, int(-(rotation) *16), int(-sweep * 16));
    p.restore();
}

AppSpinner::AppSpinner(int diameter, qreal strokeWidth, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_strokeWidth(strokeWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(diameter, diameter);
    m_clock.start();
}

void AppSpinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor AppSpinner::color() const
{
    return m_color.value_or(QColor::fromRgba(AppPalette::gold));
}

void AppSpinner::setDiameter(int diameter)
{
    m_diameter = diameter;
    // The size is fixed, so the layout cannot stretch the spinner away from its diameter.
    setFixedSize(diameter, diameter);
    update();
}

void AppSpinner::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

QSize AppSpinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void AppSpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSpinner(p, QRectF(rect()), color(), m_strokeWidth, m_clock.elapsed());
}

void AppSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock is not restarted, so a spinner shown again picks up the motion where elapsed time
    // puts it. Hiding stops the timer, so a hidden spinner schedules no repaints.
    m_timer.start(frameMs, this);
}

void AppSpinner::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

void AppSpinner::timerEvent(QTimerEvent *event)
{
    // Timers other than the frame timer are passed on to the base class.
    if (event->timerId() == m_timer.timerId())
        update();
    else
        QWidget::timerEvent(event);
}
