#include "core/widgets/glyph_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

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

QIcon paintedIcon(int size, const std::function<void(QPainter &, const QRectF &)> &paint)
{
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paint(p, QRectF(0, 0, size, size));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon glyphIcon(Glyph glyph, const QColor &color, int size, GlyphPlacement placement)
{
    const int pixelSize = placement.pixelSize > 0 ? placement.pixelSize : size;
    return paintedIcon(size, [&](QPainter &p, const QRectF &box) {
        if (placement.mirrored) {
            p.translate(size, 0);
            p.scale(-1, 1);
        }
        paintGlyph(p, glyph, box, pixelSize, color);
    });
}

QLabel *glyphLabel(Glyph glyph, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setPixmap(
        glyphIcon(glyph, color, size).pixmap(QSize(size, size), label->devicePixelRatioF()));
    return label;
}
