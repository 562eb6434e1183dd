/*
 * Draws line icons on a 24-unit grid. paintAppIcon maps the target rect onto that grid and builds
 * one QPainterPath per icon kind with the small helpers. It strokes that path in a single pass
 * with round caps and joins, and draws solid dots separately as filled ellipses. appIcon paints
 * the same drawing into four pixmaps through paintAppIcon: at 1x and 2x scale, each in the given
 * colour for the normal mode and a faded copy for the disabled mode.
 */
#include "core/widgets/app_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <initializer_list>
#include <utility>

namespace {

// The brush is cleared so closed subpaths such as rings and the triangle stay outlines and are not
// filled.
void strokePath(QPainter &p, const QPainterPath &path, const QColor &color, qreal width = 2.0)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void dot(QPainter &p, QPointF centre, const QColor &color, qreal radius = 1.25)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

// A radius of 9 around the grid centre, with a 2-unit stroke, spans units 2 to 22 and leaves a
// one-unit margin.
void circle(QPainterPath &path)
{
    path.addEllipse(QPointF(12, 12), 9, 9);
}

// An open line through `points`, in their order.
void polyline(QPainterPath &path, std::initializer_list<QPointF> points)
{
    // The list must hold at least one point. The first point only moves the pen, so each call
    // starts a separate subpath within the same path.
    path.moveTo(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo(*point);
}

// A ring with an upright stroke from `top` to `bottom` and a dot at `dotY` on the middle line: the
// error and the information marks.
void markedCircle(
    QPainter &p, QPainterPath &path, const QColor &color, qreal top, qreal bottom, qreal dotY)
{
    // The ring and the upright bar are stroked together, and the dot is painted after them in the
    // same colour.
    circle(path);
    polyline(path, {{12, top}, {12, bottom}});
    strokePath(p, path, color);
    dot(p, {12, dotY}, color);
}

} // namespace

void paintAppIcon(
    QPainter &p, AppIconKind kind, const QRectF &rect, const QColor &color, bool mirrored)
{
    // The shorter side sets the scale, so the icon stays square. A zero or negative side returns
    // before the painter is touched.
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    // Paired with restore() below, so the caller's transform, hint, pen and brush come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center());
    // For a 48x32 rect, side is 32 and the scale is 32/24, about 1.33. Grid point (12,12) lands on
    // the centre (24,16). Mirroring negates only the x scale around that centre, so ChevronStart's
    // tip at grid x 8.5 lands at 24 + 3.5 × 1.33 ≈ 28.7 instead of about 19.3.
    p.scale(side / 24.0 * (mirrored ? -1 : 1), side / 24.0);
    p.translate(-12, -12);

    QPainterPath path;
    switch (kind) {
    case AppIconKind::CheckCircle:
        circle(path);
        polyline(path, {{8, 12.3}, {10.8, 15}, {16, 9.5}});
        strokePath(p, path, color);
        break;
    case AppIconKind::ErrorCircle:
        // The bar runs from 7.5 to 13 with the dot below it at 16.3. InfoCircle swaps the two,
        // with the dot above at 7.8 and the bar from 11 to 16.5.
        markedCircle(p, path, color, 7.5, 13, 16.3);
        break;
    case AppIconKind::WarningTriangle:
        polyline(path, {{12, 3.8}, {21.2, 19.6}, {2.8, 19.6}});
        // Closing joins the base back to the apex. The inner bar that follows starts a new
        // subpath, so it is not joined to the triangle.
        path.closeSubpath();
        polyline(path, {{12, 9.5}, {12, 13.8}});
        strokePath(p, path, color);
        dot(p, {12, 16.8}, color, 1.15);
        break;
    case AppIconKind::Offline:
        // A wi-fi fan crossed out.
        path.moveTo(2.5, 9);
        path.cubicTo(7.5, 4.3, 16.5, 4.3, 21.5, 9);
        path.moveTo(5.8, 12.4);
        path.cubicTo(9.2, 9.3, 14.8, 9.3, 18.2, 12.4);
        path.moveTo(9, 15.8);
        path.cubicTo(10.7, 14.4, 13.3, 14.4, 15, 15.8);
        // The slash joins the same path as the three arcs, so a single stroke draws all of them in
        // one width.
        polyline(path, {{4, 3.5}, {20, 20.5}});
        strokePath(p, path, color);
        dot(p, {12, 19}, color, 1.3);
        break;
    case AppIconKind::InfoCircle:
        markedCircle(p, path, color, 11, 16.5, 7.8);
        break;
    case AppIconKind::Eye:
    // Both kinds share the outline and the pupil; only EyeOff adds the slash.
    case AppIconKind::EyeOff:
        path.moveTo(2.5, 12);
        path.cubicTo(5, 7, 8.5, 5.2, 12, 5.2);
        path.cubicTo(15.5, 5.2, 19, 7, 21.5, 12);
        path.cubicTo(19, 17, 15.5, 18.8, 12, 18.8);
        path.cubicTo(8.5, 18.8, 5, 17, 2.5, 12);
        path.closeSubpath();
        path.addEllipse(QPointF(12, 12), 3.2, 3.2);
        if (kind == AppIconKind::EyeOff)
            polyline(path, {{4, 3.5}, {20, 20.5}});
        strokePath(p, path, color, 1.8);
        break;
    case AppIconKind::FolderOpen:
        // The back of the folder and the front flap are two subpaths that both start at the
        // bottom-left corner (3,18.5).
        path.moveTo(3, 18.5);
        path.lineTo(3, 6.5);
        path.quadTo(3, 5, 4.5, 5);
        path.lineTo(9, 5);
        path.lineTo(11, 7.2);
        path.lineTo(18, 7.2);
        path.quadTo(19.5, 7.2, 19.5, 8.7);
        path.lineTo(19.5, 10.3);
        path.moveTo(3, 18.5);
        path.lineTo(5.6, 11.4);
        path.quadTo(6, 10.3, 7.2, 10.3);
        path.lineTo(20.6, 10.3);
        path.quadTo(21.9, 10.3, 21.5, 11.6);
        path.lineTo(19.4, 17.6);
        path.quadTo(19.1, 18.5, 18, 18.5);
        // This closes the flap back to its own start (3,18.5) and draws its bottom edge. The back
        // subpath stays open at (19.5,10.3), where the flap's top begins.
        path.closeSubpath();
        strokePath(p, path, color, 1.8);
        break;
    case AppIconKind::People:
        // Two heads and shoulders, the second behind the first.
        path.addEllipse(QPointF(9, 8.5), 3.3, 3.3);
        path.moveTo(3, 19.5);
        path.cubicTo(3, 15.5, 5.7, 13.5, 9, 13.5);
        path.cubicTo(12.3, 13.5, 15, 15.5, 15, 19.5);
        path.moveTo(15.6, 5.4);
        path.cubicTo(17.6, 5.6, 18.9, 7, 18.9, 8.7);
        path.cubicTo(18.9, 10.4, 17.6, 11.8, 15.6, 12);
        path.moveTo(17, 13.8);
        path.cubicTo(19.5, 14.4, 21, 16.4, 21, 19.5);
        strokePath(p, path, color, 1.8);
        break;
    case AppIconKind::ChevronStart:
        polyline(path, {{14.5, 6}, {8.5, 12}, {14.5, 18}});
        strokePath(p, path, color);
        break;
    case AppIconKind::ChevronEnd:
        polyline(path, {{9.5, 6}, {15.5, 12}, {9.5, 18}});
        strokePath(p, path, color);
        break;
    case AppIconKind::ChevronDown:
        polyline(path, {{6.5, 9.5}, {12, 15}, {17.5, 9.5}});
        strokePath(p, path, color);
        break;
    case AppIconKind::Close:
        polyline(path, {{7, 7}, {17, 17}});
        polyline(path, {{17, 7}, {7, 17}});
        strokePath(p, path, color);
        break;
    case AppIconKind::Check:
        polyline(path, {{5.5, 12.5}, {10, 17}, {18.5, 7.5}});
        strokePath(p, path, color, 2.2);
        break;
    case AppIconKind::Calendar:
        // The rule at 9.8 separates the header, and the two rings rise above the body's top edge
        // at 5.
        path.addRoundedRect(QRectF(3.5, 5, 17, 15.5), 2.5, 2.5);
        polyline(path, {{3.5, 9.8}, {20.5, 9.8}});
        polyline(path, {{8, 3}, {8, 6.5}});
        polyline(path, {{16, 3}, {16, 6.5}});
        strokePath(p, path, color, 1.8);
        break;
    case AppIconKind::Clock:
        circle(path);
        polyline(path, {{12, 7.5}, {12, 12}, {15, 14}});
        strokePath(p, path, color, 1.8);
        break;
    case AppIconKind::Bell:
        path.moveTo(6.5, 16.5);
        path.lineTo(6.5, 11);
        path.cubicTo(6.5, 7.9, 9, 5.5, 12, 5.5);
        path.cubicTo(15, 5.5, 17.5, 7.9, 17.5, 11);
        path.lineTo(17.5, 16.5);
        polyline(path, {{4.5, 16.5}, {19.5, 16.5}});
        path.moveTo(10, 19.5);
        path.quadTo(12, 21.5, 14, 19.5);
        polyline(path, {{12, 3.5}, {12, 5.5}});
        strokePath(p, path, color, 1.8);
        break;
    }
    p.restore();
}

QIcon appIcon(AppIconKind kind, const QColor &color, int size, bool mirrored)
{
    QIcon icon;
    QColor faded = color;
    // The alpha is scaled rather than replaced, so a colour already at 0.5 alpha fades to 0.19.
    faded.setAlphaF(color.alphaF() * 0.38f);
    // At scale 2 with size 24, the pixmap is 48x48 pixels at ratio 2. Painting into the logical
    // rect 0..24 fills it exactly.
    for (const int scale : {1, 2}) {
        for (const auto &[mode, tint] :
             {std::pair{QIcon::Normal, color}, {QIcon::Disabled, faded}}) {
            QPixmap pixmap(size * scale, size * scale);
            pixmap.setDevicePixelRatio(scale);
            // A new QPixmap's contents are undefined, so it is cleared before drawing.
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            paintAppIcon(p, kind, QRectF(0, 0, size, size), tint, mirrored);
            // The painter is ended before the pixmap is handed to the icon, so all drawing has
            // finished.
            p.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}
