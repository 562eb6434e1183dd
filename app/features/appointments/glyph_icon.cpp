/*
 * Draws one code point of the icon font into a QIcon holding two transparent square pixmaps, one
 * at device pixel ratio 1 and one at 2, so the icon stays sharp on high-density screens.
 */
#include "features/appointments/glyph_icon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

QIcon Glyph::icon(char32_t glyph, const QColor &color, int size)
{
    QFont font(u"Material Icons Outlined"_s);
    font.setPixelSize(size);
    // Keeps other fonts from drawing a code point that the icon font lacks.
    font.setStyleStrategy(QFont::NoFontMerging);
    const QString text = QString::fromUcs4(&glyph, 1);
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(color);
        // The rectangle is in logical pixels; the pixmap's ratio doubles it on the second pass.
        p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, text);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
