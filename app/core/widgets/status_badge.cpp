#include "core/widgets/status_badge.h"

#include "core/theme/app_theme.h"

#include <QPainter>

StatusBadge::StatusBadge(const QString &label, const QString &statusKey, QWidget *parent)
    : QWidget(parent)
{
    setFont(AppFont::cairo(12, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setStatus(label, statusKey);
}

void StatusBadge::setStatus(const QString &label, const QString &statusKey)
{
    m_label = label;
    m_key = statusKey;
    setAccessibleName(label);
    updateGeometry();
    update();
}

StatusBadge::Colors StatusBadge::colorsFor(QStringView key)
{
    if (key == u"completed")
        return {0xFFDFF3E5, 0xFF1F7A45};
    if (key == u"debt" || key == u"cancelled")
        return {0xFFF8DEDE, 0xFF9C3232};
    return {0xFFFCEDC8, 0xFF8A6408};
}

QSize StatusBadge::sizeHint() const
{
    const QFontMetricsF fm(font());
    return {qCeil(fm.horizontalAdvance(m_label)) + 22, qMax(24, qCeil(fm.height()) + 6)};
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    const Colors colors = colorsFor(m_key);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colors.background));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(QColor::fromRgba(colors.text));
    p.drawText(r.adjusted(8, 0, -8, 0),
               Qt::AlignCenter | Qt::TextSingleLine,
               QFontMetrics(font()).elidedText(m_label, Qt::ElideRight, width() - 16));
}
