#include "core/widgets/glyph_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

using namespace Qt::StringLiterals;

QFont glyphFont(GlyphFont font, int pixelSize)
{
    QFont result(font == GlyphFont::Toolkit ? u"Material Icons Outlined"_s
                                            : u"Font Awesome 7 Free"_s);
    result.setPixelSize(pixelSize);
    if (font != GlyphFont::Toolkit)
        result.setWeight(font == GlyphFont::Solid ? QFont::Black : QFont::Normal);
    result.setStyleStrategy(QFont::NoFontMerging);
    return result;
}

void paintGlyph(QPainter &p, Glyph glyph, const QRectF &box, qreal pixelSize, const QColor &color)
{
    p.save();
    p.setFont(glyphFont(glyph.font, qRound(pixelSize)));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QString::fromUcs4(&glyph.codePoint, 1));
    p.restore();
}

namespace {

using Paint = std::function<void(QPainter &, const QRectF &)>;

// The square drawn at `scale` device pixels to the pixel; `key` names it in the pixmap cache,
// when it has a name.
QPixmap paintedPixmap(int size, int scale, const Paint &paint, const QString &key = {})
{
    QPixmap pixmap;
    if (!key.isEmpty() && QPixmapCache::find(key, &pixmap))
        return pixmap;
    pixmap = QPixmap(size * scale, size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size));
    p.end();
    if (!key.isEmpty())
        QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

QIcon paintedIcon(int size, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QIcon icon;
    for (const int scale : {1, 2})
        icon.addPixmap(paintedPixmap(size, scale, paint));
    return icon;
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int size, GlyphPlacement placement)
{
    const int pixelSize = placement.pixelSize > 0 ? placement.pixelSize : size;
    const Paint paint = [&](QPainter &p, const QRectF &box) {
        if (placement.mirrored) {
            p.translate(size, 0);
            p.scale(-1, 1);
        }
        paintGlyph(p, glyph, box, pixelSize, color);
    };
    // Drawn once for each glyph, colour, size and placement: the rows of a list ask for the same
    // few icons row after row, and drawing one costs about as much as laying out a row's texts.
    const QString key = u"glyph %1 %2 %3 %4 %5 %6 "_s.arg(quint32(glyph.codePoint))
                            .arg(int(glyph.font))
                            .arg(color.rgba64())
                            .arg(size)
                            .arg(pixelSize)
                            .arg(placement.mirrored ? 1 : 0);
    QIcon icon;
    for (const int scale : {1, 2})
        icon.addPixmap(paintedPixmap(size, scale, paint, key + QString::number(scale)));
    return icon;
}

QLabel *glyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(
        glyphIcon(glyph, color, size).pixmap(QSize(size, size), label->devicePixelRatioF()));
    return label;
}
