// Draws the pictures of the demo home feed (two ad banners, two news pictures; the third news
// item has none, so the client's own tile shows):
//     render_feed_pictures <feed folder>
// Plain shapes on the program's palette, so the demo needs no picture from anywhere else.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Shared palette: deepGreen and green for the backgrounds, gold for glows and outlines, sand for
// light fills.
const QColor deepGreen(0x06, 0x25, 0x1c);
const QColor green(0x0f, 0x4a, 0x38);
const QColor gold(0xd4, 0xaf, 0x37);
const QColor sand(0xf7, 0xf4, 0xec);

// A molar outline in a 100 x 110 box.
QPainterPath tooth()
{
    // The coordinates stay inside 100 x 110, so drawTooth's scale sets the drawn size, e.g. 1.6
    // gives about 160 x 176 pixels.
    QPainterPath path;
    path.moveTo(20, 10);
    path.cubicTo(35, 0, 42, 12, 50, 12);
    path.cubicTo(58, 12, 65, 0, 80, 10);
    path.cubicTo(98, 22, 96, 50, 86, 62);
    path.cubicTo(80, 70, 80, 100, 70, 108);
    path.cubicTo(62, 112, 60, 80, 50, 78);
    path.cubicTo(40, 80, 38, 112, 30, 108);
    path.cubicTo(20, 100, 20, 70, 14, 62);
    path.cubicTo(4, 50, 2, 22, 20, 10);
    return path;
}

void background(QPainter &p, const QSize &size, const QColor &from, const QColor &to)
{
    // The gradient runs along the diagonal, from the top-left corner to the bottom-right one.
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    p.fillRect(QRect(QPoint(0, 0), size), fill);
}

void glow(QPainter &p, QPointF centre, qreal radius, QColor colour)
{
    QRadialGradient light(centre, radius);
    // colour is a copy, so changing its alpha here leaves the caller's colour alone; the light
    // fades from 0.45 at the centre to clear at the rim.
    colour.setAlphaF(0.45);
    light.setColorAt(0, colour);
    colour.setAlphaF(0);
    light.setColorAt(1, colour);
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(centre, radius, radius);
}

void drawTooth(QPainter &p, QPointF at, qreal scale, QColor fill, QColor line)
{
    // save/restore keeps this tooth's translate and scale from affecting later drawing on the same
    // painter.
    p.save();
    p.translate(at);
    p.scale(scale, scale);
    p.setBrush(fill);
    // The pen is scaled along with the path, so a width of 6 / scale comes out as 6 pixels: at
    // scale 1.6 it is 3.75 units, times 1.6.
    p.setPen(QPen(line, 3 / scale * 2));
    p.drawPath(tooth());
    p.restore();
}

QImage supplies()
{
    QImage image(1400, 420, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    background(p, image.size(), deepGreen, green);
    glow(p, {1120, 120}, 360, gold);
    for (int i = 0; i < 3; ++i)
        drawTooth(p, {860.0 + i * 170, 90.0 + (i % 2) * 50}, 1.6, sand, gold);
    p.setPen(QPen(gold, 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(230, 90), 120, 120);
    p.drawEllipse(QPointF(230, 90), 70, 70);
    return image;
}

QImage lab()
{
    QImage image(1400, 420, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    background(p, image.size(), QColor(0x1b, 0x2a, 0x24), deepGreen);
    glow(p, {300, 140}, 320, gold);
    drawTooth(p, {980, 60}, 2.6, gold.lighter(130), sand);
    p.setPen(QPen(sand, 4));
    for (int i = 0; i < 6; ++i)
        p.drawLine(QPointF(80 + i * 60, 360), QPointF(160 + i * 60, 40));
    return image;
}

QImage news(int variant)
{
    QImage image(240, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // variant indexes tints directly; main passes only 0 and 1.
    const QColor tints[] = {green, QColor(0x8b, 0x69, 0x14)};
    background(p, image.size(), tints[variant], deepGreen);
    glow(p, {60, 50}, 160, gold);
    if (variant == 0) {
        drawTooth(p, {45, 40}, 1.5, sand, gold);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(sand);
        p.drawRoundedRect(QRectF(50, 60, 140, 120), 18, 18);
        p.setBrush(gold);
        // These two overlapping rectangles form a cross centred on the rounded panel.
        p.drawRect(QRectF(105, 80, 30, 80));
        p.drawRect(QRectF(80, 105, 80, 30));
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_feed_pictures <feed folder>\n");
        return 2;
    }
    // The folder argument is joined to each file name with a slash.
    const QString to = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // Each save runs before its "&& ok", so every picture is still written after an earlier one
    // fails.
    bool ok = supplies().save(to + QStringLiteral("ad-supplies.jpg"), "JPG", 82);
    ok = lab().save(to + QStringLiteral("ad-lab.jpg"), "JPG", 82) && ok;
    for (int i = 0; i < 2; ++i)
        ok = news(i).save(to + QStringLiteral("news-%1.jpg").arg(i + 1), "JPG", 85) && ok;
    // Exit 1 if any picture failed to save; a wrong argument count has already returned 2.
    return ok ? 0 : 1;
}
