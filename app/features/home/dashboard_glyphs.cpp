/*
 * Draws single glyphs of the Material Icons Outlined font. paint does the drawing, icon renders it
 * into 1x and 2x pixmaps of one QIcon, and label takes the pixmap matching its screen's ratio.
 */
#include "features/home/dashboard_glyphs.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace DashboardGlyph {

void paint(QPainter &painter, char32_t glyph, const QRectF &rect, const QColor &color)
{
    QFont font(u"Material Icons Outlined"_s);
    // Pixel size follows the rect's height, at least 1 so a zero-height rect still gives a valid
    // size.
    font.setPixelSize(qMax(1, int(rect.height())));
    // No fallback font is used, so a code point missing from the icon font is not drawn from
    // another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString::fromUcs4(&glyph, 1));
}

QIcon icon(char32_t glyph, const QColor &color, int size)
{
    QIcon result;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        // The 2x pixmap has twice the pixels but the same logical size, so paint uses logical
        // coordinates for both scales.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, glyph, QRectF(0, 0, size, size), color);
        p.end();
        result.addPixmap(pixmap);
    }
    return result;
}

QLabel *label(char32_t glyph, const QColor &color, int size, QWidget *parent)
{
    auto *shown = new QLabel(parent);
    shown->setFixedSize(size, size);
    shown->setPixmap(icon(glyph, color, size).pixmap(QSize(size, size), shown->devicePixelRatioF()));
    return shown;
}

} // namespace DashboardGlyph
