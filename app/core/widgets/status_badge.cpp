/*
 * Draws a pill-shaped status label whose colours come from a status key. The static members give
 * the font, the size and the colours, and paint the pill, so other code can paint an identical
 * badge without a widget. The widget's sizeHint and paintEvent call them with its own font and its
 * stored label and key.
 */
#include "core/widgets/status_badge.h"

#include "core/theme/app_theme.h"

#include <QPainter>

StatusBadge::StatusBadge(const QString &label, const QString &statusKey, QWidget *parent)
    : QWidget(parent)
{
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(label, statusKey);
}

void StatusBadge::setStatus(const QString &label, const QString &statusKey)
{
    m_label = label;
    m_key = statusKey;
    setAccessibleName(label);
    // The size hint depends on the label, so the layout is told to recompute before the repaint.
    updateGeometry();
    update();
}

StatusBadge::Colors StatusBadge::colorsFor(QStringView key)
{
    // Only "completed", "debt" and "cancelled" have their own colours; any other key, including an
    // empty one, gets the last pair.
    if (key == u"completed")
        return {0xFFDFF3E5, 0xFF1F7A45};
    if (key == u"debt" || key == u"cancelled")
        return {0xFFF8DEDE, 0xFF9C3232};
    return {0xFFFCEDC8, 0xFF8A6408};
}

QFont StatusBadge::labelFont()
{
    return AppFont::cairo(12, 700);
}

QSize StatusBadge::sizeFor(const QFont &font, const QString &label)
{
    const QFontMetricsF fm(font);
    // For example, a label 50.3 px wide with a 17 px font height gives 73 by 24, and with a 20 px
    // height gives 73 by 26.
    return {qCeil(fm.horizontalAdvance(label)) + 22, qMax(24, qCeil(fm.height()) + 6)};
}

void StatusBadge::paint(
    QPainter &p, const QRectF &pill, const QFont &font, const QString &label, QStringView statusKey)
{
    const Colors colors = colorsFor(statusKey);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colors.background));
    // A corner radius of half the height makes both ends semicircles.
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(font);
    p.setPen(QColor::fromRgba(colors.text));
    p.drawText(pill.adjusted(8, 0, -8, 0),
               Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(label, Qt::ElideRight, qRound(pill.width()) - 16));
    p.restore();
}

QSize StatusBadge::sizeHint() const
{
    return sizeFor(font(), m_label);
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), font(), m_label, m_key);
}
