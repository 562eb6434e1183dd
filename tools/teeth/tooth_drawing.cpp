/*
 * Draws the greyscale pictures of each permanent tooth on a black canvas: a top view from
 * occlusal() and a cheek-side view from lateral(). For the top view, occlusalShape() reads the
 * tooth number's digits and returns an outline plus a detail painter, both in one shared unit
 * frame. occlusal() rotates that frame by the chart's angle, scales it to fill a square, then
 * paints the body dome, the clipped details and the rim, in that order. lateral() looks up a Side
 * record and paints the merged roots first, then the crown over them. Teeth in quadrants 2 and 3
 * are drawn as their quadrant 1 and 4 counterparts, mirrored left to right.
 */
#include "tooth_drawing.h"

#include "features/treatments/tooth_chart_geometry.h"

#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace ToothDrawing {

namespace {

using Points = QList<QPointF>;

// Every grey of the drawings is at least this bright, so the chart keeps each pixel inside a
// tooth fully opaque (its alpha is R + G + B - 40).
constexpr int darkestGrey = 120;

// Only the grey value is clamped; alpha passes through unchanged. So grey(0) gives 120, and
// grey(darkestGrey + 4) gives 124. At the floor of 120 the chart's alpha rule gives 3 × 120 − 40 =
// 320, which is above 255, so even the darkest line stays fully opaque.
QColor grey(int value, int alpha = 255)
{
    const int v = std::clamp(value, darkestGrey, 255);
    return QColor(v, v, v, alpha);
}

// A smooth curve through the points (Catmull-Rom, as cubic Bézier pieces).
QPainterPath smooth(const Points &pts, bool closed)
{
    // With fewer than two points there is nothing to join, so the path comes back empty.
    QPainterPath path;
    const int n = int(pts.size());
    if (n < 2)
        return path;
    // Closed curves wrap the index, so i = -1 with n = 4 reads pts[3]. Open curves clamp it, so
    // each end repeats its own point, and the first and last pieces leave along their neighbouring
    // segment.
    const auto at = [&](int i) {
        if (closed)
            return pts[((i % n) + n) % n];
        return pts[std::clamp(i, 0, n - 1)];
    };
    path.moveTo(pts[0]);
    // A closed curve needs one more piece than an open one: the piece that runs from the last
    // point back to the first.
    const int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // The Catmull-Rom tangent at a point is half the difference of its neighbours, and the
        // Bézier handle lies a third of the way along it, hence /6. For example, with p0=(0,0),
        // p1=(1,0), p2=(2,1) and p3=(3,1), the handles are (1.33, 0.17) and (1.67, 0.83).
        path.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

// The body of a tooth: a soft dome of light grey, darker towards its rim.
void fillBody(
    QPainter &p, const QPainterPath &outline, QPointF light, qreal reach, int centre, int rim)
{
    // The gradient is centred on light with radius reach, so the dome's brightest spot can sit off
    // the middle of the tooth. At 75% it holds the average of centre and rim plus 6; with
    // occlusal's 236 and 178 that is 213.
    QRadialGradient dome(light, reach);
    dome.setColorAt(0, grey(centre));
    dome.setColorAt(0.75, grey((centre + rim) / 2 + 6));
    dome.setColorAt(1, grey(rim));
    p.fillPath(outline, dome);
}

// A thin darker contour just inside the outline, so a tooth reads on a light card too.
void rim(QPainter &p, const QPainterPath &outline, qreal width, int value)
{
    // Stroking at twice the width and clipping to the outline keeps only the inner half of the
    // stroke, a band of the given width. Save and restore drop the clip again before later
    // drawing.
    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    p.strokePath(outline, QPen(grey(value), width * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

// A raised cusp: a bright soft spot.
void cusp(QPainter &p, QPointF c, qreal rx, qreal ry, int value = 252)
{
    // Scaling only y by ry / rx turns the circle of radius rx into an ellipse with half-axes rx
    // and ry. The alpha fades from 235 to 0 at the edge, so the spot has no hard border.
    p.save();
    p.translate(c);
    p.scale(1, ry / rx);
    QRadialGradient g(QPointF(0, 0), rx);
    g.setColorAt(0, grey(value, 235));
    g.setColorAt(0.55, grey(value, 120));
    g.setColorAt(1, grey(value, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

// A shallow hollow: a soft darker spot.
void fossa(QPainter &p, QPointF c, qreal rx, qreal ry, int value = 175)
{
    // Built the same way as cusp(), but darker by default and fading from alpha 200 to 0 in a
    // single step.
    p.save();
    p.translate(c);
    p.scale(1, ry / rx);
    QRadialGradient g(QPointF(0, 0), rx);
    g.setColorAt(0, grey(value, 200));
    g.setColorAt(1, grey(value, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), rx, rx);
    p.restore();
}

// A fissure between cusps: a soft valley with a thin dark line at its bottom.
void groove(QPainter &p, const Points &pts, qreal width, int value = 128)
{
    // Three strokes go from wide and faint to narrow and opaque, at 4×, 2.2× and 0.8× the width.
    // Only the last one is fully opaque. It takes value, which grey() keeps at 120 or above.
    const QPainterPath path = smooth(pts, false);
    const auto pen = [](int v, int alpha, qreal w) {
        return QPen(grey(v, alpha), w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    };
    p.strokePath(path, pen(185, 90, width * 4));
    p.strokePath(path, pen(165, 110, width * 2.2));
    p.strokePath(path, pen(value, 255, width * 0.8));
}

// A flat disc with radius r in the picture's units. It leaves the painter's pen and brush changed;
// the helpers that fill with a brush afterwards set their own.
void pit(QPainter &p, QPointF c, qreal r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(grey(darkestGrey + 4));
    p.drawEllipse(c, r, r);
}

void ridge(QPainter &p, const Points &pts, qreal width)
{
    // A half-transparent light stroke that brightens the crest the ridge runs along.
    p.strokePath(smooth(pts, false), QPen(grey(250, 150), width, Qt::SolidLine, Qt::RoundCap));
}

// ---- Seen from above, in the tooth's own frame: lip or cheek side up (-y), front side (the
// middle of the arch) to the right (+x); one unit is half the picture.

struct Occlusal
{
    // Lies in the tooth's own frame, before the fit scaling in occlusal(). The details are drawn
    // in this same frame and clipped to the outline, and light is the centre of the body's dome.
    QPainterPath outline;
    std::function<void(QPainter &)> details;
    QPointF light;
};

// Each point is scaled by md along x and by bl along y, so md and bl are the half widths. The lip
// side (−y) is broad, and the tongue side narrows towards a point just in front of the middle.
QPainterPath incisorOutline(qreal md, qreal bl)
{
    return smooth({{-0.98 * md, -0.42 * bl},
                   {-0.62 * md, -0.86 * bl},
                   {0, -0.98 * bl},
                   {0.62 * md, -0.90 * bl},
                   {1.0 * md, -0.48 * bl},
                   {0.86 * md, 0.02 * bl},
                   {0.46 * md, 0.60 * bl},
                   {0.12 * md, 0.98 * bl},
                   {-0.16 * md, 0.96 * bl},
                   {-0.50 * md, 0.58 * bl},
                   {-0.88 * md, 0.02 * bl}},
                  true);
}

// Narrower than the upper ones and deeper from lip to tongue, with a rounded tongue side.
QPainterPath lowerIncisorOutline(qreal md, qreal bl)
{
    return smooth({{-0.96 * md, -0.58 * bl},
                   {-0.5 * md, -0.92 * bl},
                   {0.02 * md, -0.98 * bl},
                   {0.54 * md, -0.90 * bl},
                   {0.98 * md, -0.56 * bl},
                   {0.84 * md, 0.20 * bl},
                   {0.46 * md, 0.80 * bl},
                   {0, 0.98 * bl},
                   {-0.46 * md, 0.80 * bl},
                   {-0.84 * md, 0.20 * bl}},
                  true);
}

// Used for the upper and the lower incisors alike. It draws the edge ridge near y = −0.6 bl, the
// hollow behind it between two side ridges, and a bump at +0.66 bl on the tongue side.
void incisorDetails(QPainter &p, qreal md, qreal bl)
{
    // The biting edge lies along the lip side; behind it the hollow between two ridges and the
    // bump of the cingulum.
    ridge(p, {{-0.78 * md, -0.52 * bl}, {0, -0.66 * bl}, {0.80 * md, -0.56 * bl}}, 0.07);
    groove(p, {{-0.70 * md, -0.38 * bl}, {0, -0.50 * bl}, {0.72 * md, -0.42 * bl}}, 0.035, 150);
    fossa(p, {0, 0.05 * bl}, 0.45 * md, 0.34 * bl, 168);
    ridge(p, {{0.78 * md, -0.30 * bl}, {0.42 * md, 0.45 * bl}}, 0.08);
    ridge(p, {{-0.74 * md, -0.30 * bl}, {-0.40 * md, 0.45 * bl}}, 0.08);
    cusp(p, {0, 0.66 * bl}, 0.30 * md, 0.22 * bl, 246);
}

QPainterPath canineOutline(qreal md, qreal bl)
{
    return smooth({{-0.92 * md, -0.12 * bl},
                   {-0.58 * md, -0.70 * bl},
                   {0.04 * md, -0.98 * bl},
                   {0.64 * md, -0.70 * bl},
                   {0.96 * md, -0.10 * bl},
                   {0.70 * md, 0.48 * bl},
                   {0.18 * md, 0.96 * bl},
                   {-0.22 * md, 0.92 * bl},
                   {-0.70 * md, 0.46 * bl}},
                  true);
}

// The ridges and the pit all meet at the tip, which sits slightly to the front (+0.04 md) and
// towards the lip side. A fossa lies on each side of the ridge that runs from the tip to the
// tongue side.
void canineDetails(QPainter &p, qreal md, qreal bl)
{
    const QPointF tip(0.04 * md, -0.42 * bl);
    cusp(p, tip, 0.42 * md, 0.34 * bl);
    ridge(p, {{-0.80 * md, -0.20 * bl}, tip, {0.82 * md, -0.18 * bl}}, 0.08);
    ridge(p, {tip, {0.06 * md, 0.30 * bl}, {0.02 * md, 0.70 * bl}}, 0.10);
    fossa(p, {0.42 * md, 0.16 * bl}, 0.26 * md, 0.28 * bl, 170);
    fossa(p, {-0.38 * md, 0.16 * bl}, 0.26 * md, 0.28 * bl, 170);
    pit(p, tip, 0.025);
}

// squareness pushes the two mid-side points from 0.96 md out to 1.0 md. The lower premolars pass
// 0.5, which puts these points at 0.98 md.
QPainterPath premolarOutline(qreal md, qreal bl, qreal squareness)
{
    const qreal s = squareness;
    return smooth({{-0.80 * md, -0.70 * bl},
                   {0, -0.98 * bl},
                   {0.80 * md, -0.72 * bl},
                   {(0.96 + 0.04 * s) * md, 0},
                   {0.78 * md, 0.70 * bl},
                   {0, 0.96 * bl},
                   {-0.78 * md, 0.70 * bl},
                   {-(0.96 + 0.04 * s) * md, 0}},
                  true);
}

// A cheek cusp and a tongue cusp, with a central groove ending in a pit at each side. On the first
// premolar the tongue cusp is narrower and shifted 0.06 md forward.
void upperPremolarDetails(QPainter &p, qreal md, qreal bl, bool first)
{
    cusp(p, {0, -0.48 * bl}, 0.62 * md, 0.40 * bl);
    cusp(p, {first ? 0.06 * md : 0, 0.46 * bl}, (first ? 0.52 : 0.60) * md, 0.36 * bl);
    const QPointF mesialPit(0.56 * md, 0.0), distalPit(-0.56 * md, 0.02 * bl);
    groove(p, {distalPit, {-0.2 * md, 0.04 * bl}, {0.2 * md, -0.02 * bl}, mesialPit}, 0.06);
    for (const QPointF &pitAt : {mesialPit, distalPit}) {
        // side is +1 at the front pit and −1 at the back one. This way both short grooves at each
        // pit fan outwards, to ±0.26 bl.
        const qreal side = pitAt.x() > 0 ? 1 : -1;
        groove(p, {pitAt, {pitAt.x() + side * 0.16 * md, -0.26 * bl}}, 0.04, 140);
        groove(p, {pitAt, {pitAt.x() + side * 0.16 * md, 0.26 * bl}}, 0.04, 140);
        pit(p, pitAt, 0.045);
    }
    if (first) // the mesial marginal groove of the first premolar
        groove(p, {mesialPit, {0.98 * md, 0.02 * bl}}, 0.04, 140);
}

void lowerPremolarDetails(QPainter &p, qreal md, qreal bl, bool first)
{
    // The first lower premolar has a large cheek cusp, a small tongue cusp and a ridge between
    // them, with a pit on each side. It returns early, so the three-cusp layout below is drawn
    // only for the second premolar.
    if (first) {
        cusp(p, {0, -0.36 * bl}, 0.72 * md, 0.52 * bl);
        cusp(p, {0, 0.64 * bl}, 0.32 * md, 0.22 * bl, 244);
        ridge(p, {{0, -0.30 * bl}, {0, 0.46 * bl}}, 0.12);
        fossa(p, {0.42 * md, 0.22 * bl}, 0.2 * md, 0.2 * bl, 160);
        fossa(p, {-0.42 * md, 0.22 * bl}, 0.2 * md, 0.2 * bl, 160);
        pit(p, {0.42 * md, 0.24 * bl}, 0.04);
        pit(p, {-0.42 * md, 0.24 * bl}, 0.04);
        return;
    }
    cusp(p, {0, -0.46 * bl}, 0.70 * md, 0.40 * bl);
    cusp(p, {0.40 * md, 0.46 * bl}, 0.36 * md, 0.32 * bl);
    cusp(p, {-0.40 * md, 0.46 * bl}, 0.32 * md, 0.30 * bl);
    const QPointF centre(0, 0.08 * bl);
    groove(p, {{0.62 * md, -0.04 * bl}, centre, {-0.62 * md, -0.02 * bl}}, 0.06);
    groove(p, {centre, {0.04 * md, 0.90 * bl}}, 0.05);
    pit(p, centre, 0.05);
}

// distalShrink pulls the back (−x) points towards the middle: by 0.22 for position 8, by 0.1 for
// 7, and not at all for 6. On the 8 the back edge then sits at −(0.98 − 0.22) = −0.76 md.
QPainterPath upperMolarOutline(qreal md, qreal bl, qreal distalShrink)
{
    // A rhomboid: sharp at the front cheek corner and the back tongue corner.
    const qreal d = distalShrink;
    return smooth({{0.10 * md, -0.98 * bl},
                   {0.80 * md, -0.86 * bl},
                   {1.0 * md, -0.30 * bl},
                   {0.84 * md, 0.40 * bl},
                   {0.42 * md, 0.96 * bl},
                   {-0.20 * md, 0.96 * bl},
                   {-(0.80 - d) * md, 0.64 * bl},
                   {-(0.98 - d) * md, 0.0},
                   {-(0.86 - d / 2) * md, -0.74 * bl},
                   {-0.40 * md, -0.96 * bl}},
                  true);
}

// cusps 3, which occlusalShape passes for position 8, leaves out the small fourth cusp at the back
// tongue corner. The ridge runs diagonally from the front tongue cusp to the back cheek cusp.
void upperMolarDetails(QPainter &p, qreal md, qreal bl, int cusps)
{
    const QPointF mb(0.46 * md, -0.46 * bl), db(-0.42 * md, -0.48 * bl);
    const QPointF mp(0.26 * md, 0.42 * bl), dp(-0.52 * md, 0.40 * bl);
    cusp(p, mb, 0.46 * md, 0.38 * bl);
    cusp(p, db, 0.42 * md, 0.36 * bl);
    cusp(p, mp, 0.56 * md, 0.46 * bl);
    if (cusps > 3)
        cusp(p, dp, 0.32 * md, 0.30 * bl, 246);
    const QPointF centre(0.04 * md, -0.08 * bl), mesialPit(0.64 * md, -0.10 * bl);
    ridge(p, {{mp.x() - 0.1 * md, mp.y() - 0.1 * bl}, {-0.14 * md, -0.12 * bl}, db}, 0.13);
    groove(p, {mesialPit, {0.36 * md, -0.14 * bl}, centre}, 0.06);
    groove(p, {centre, {0.02 * md, -0.50 * bl}, {-0.02 * md, -0.94 * bl}}, 0.055);
    groove(p, {{-0.22 * md, 0.02 * bl}, {-0.30 * md, 0.36 * bl}, {-0.20 * md, 0.92 * bl}}, 0.055);
    groove(p, {{-0.22 * md, 0.02 * bl}, {-0.62 * md, -0.02 * bl}}, 0.05, 140);
    pit(p, centre, 0.05);
    pit(p, mesialPit, 0.04);
    pit(p, {-0.24 * md, 0.04 * bl}, 0.045);
}

QPainterPath lowerMolarOutline(qreal md, qreal bl)
{
    return smooth({{-0.60 * md, -0.92 * bl},
                   {0.10 * md, -1.0 * bl},
                   {0.74 * md, -0.88 * bl},
                   {1.0 * md, -0.34 * bl},
                   {0.98 * md, 0.36 * bl},
                   {0.70 * md, 0.86 * bl},
                   {0, 0.96 * bl},
                   {-0.66 * md, 0.86 * bl},
                   {-0.98 * md, 0.32 * bl},
                   {-0.98 * md, -0.40 * bl}},
                  true);
}

void lowerMolarDetails(QPainter &p, qreal md, qreal bl, int cusps)
{
    // five is set only for position 6. It moves the second cheek cusp forward from −0.46 md to
    // −0.06 md, which makes room for a third cheek cusp at −0.64 md and adds a groove between
    // them.
    const bool five = cusps == 5;
    cusp(p, {0.52 * md, -0.46 * bl}, 0.40 * md, 0.40 * bl);
    cusp(p, {five ? -0.06 * md : -0.46 * md, -0.50 * bl}, 0.38 * md, 0.38 * bl);
    if (five)
        cusp(p, {-0.64 * md, -0.24 * bl}, 0.28 * md, 0.28 * bl, 246);
    cusp(p, {0.46 * md, 0.46 * bl}, 0.40 * md, 0.40 * bl);
    cusp(p, {-0.42 * md, 0.46 * bl}, 0.38 * md, 0.38 * bl);
    const QPointF mesialPit(0.72 * md, -0.02 * bl), centre(0.06 * md, 0.0),
        distalPit(-0.72 * md, 0.04 * bl);
    groove(p,
           {mesialPit, {0.38 * md, 0.04 * bl}, centre, {-0.36 * md, -0.04 * bl}, distalPit},
           0.06);
    groove(p,
           {centre,
            {five ? 0.22 * md : 0.04 * md, -0.52 * bl},
            {five ? 0.24 * md : 0.04 * md, -0.96 * bl}},
           0.055);
    groove(p, {centre, {0.06 * md, 0.52 * bl}, {0.08 * md, 0.94 * bl}}, 0.055);
    if (five)
        groove(p,
               {{-0.36 * md, -0.04 * bl}, {-0.44 * md, -0.50 * bl}, {-0.50 * md, -0.86 * bl}},
               0.05);
    pit(p, centre, 0.05);
    pit(p, mesialPit, 0.04);
    pit(p, distalPit, 0.04);
}

Occlusal occlusalShape(int number)
{
    // A first digit of 1 or 2 means upper; any other first digit is drawn as lower.
    const bool upper = number / 10 == 1 || number / 10 == 2;
    const int position = number % 10;
    // Half widths across (md, front to back of the tooth) and from cheek to tongue (bl).
    struct Size
    {
        qreal md, bl;
    };
    static const Size upperSizes[] = {{0.86, 0.62},
                                      {0.74, 0.58},
                                      {0.70, 0.74},
                                      {0.58, 0.82},
                                      {0.56, 0.80},
                                      {0.86, 0.88},
                                      {0.80, 0.86},
                                      {0.70, 0.78}};
    static const Size lowerSizes[] = {{0.54, 0.62},
                                      {0.58, 0.66},
                                      {0.64, 0.72},
                                      {0.66, 0.70},
                                      {0.70, 0.74},
                                      {0.92, 0.78},
                                      {0.88, 0.78},
                                      {0.80, 0.74}};
    // The digit is clamped only for the size lookup; the branches below test the raw position. For
    // example, 36 gives index 5, which is lowerSizes {0.92, 0.78}.
    const int index = std::clamp(position, 1, 8) - 1;
    const Size s = upper ? upperSizes[index] : lowerSizes[index];
    const qreal md = s.md, bl = s.bl;
    // The lambdas capture by value, so md, bl and which stay valid after this function returns.
    const int which = position;
    Occlusal o;
    // The dome is centred unless a branch moves it. The incisors move it towards the lip side,
    // where their biting edge lies.
    o.light = QPointF(0, 0);
    if (position <= 2 && !upper) {
        o.outline = lowerIncisorOutline(md, bl);
        o.details = [=](QPainter &p) { incisorDetails(p, md, bl); };
        o.light = QPointF(0, -0.2 * bl);
    } else if (position <= 2) {
        o.outline = incisorOutline(md, bl);
        o.details = [=](QPainter &p) { incisorDetails(p, md, bl); };
        o.light = QPointF(0, -0.3 * bl);
    } else if (position == 3) {
        o.outline = canineOutline(md, bl);
        o.details = [=](QPainter &p) { canineDetails(p, md, bl); };
    } else if (position <= 5) {
        o.outline = premolarOutline(md, bl, upper ? 0.0 : 0.5);
        if (upper)
            o.details = [=](QPainter &p) { upperPremolarDetails(p, md, bl, which == 4); };
        else
            o.details = [=](QPainter &p) { lowerPremolarDetails(p, md, bl, which == 4); };
    } else if (upper) {
        o.outline = upperMolarOutline(md, bl, position == 8 ? 0.22 : position == 7 ? 0.1 : 0.0);
        o.details = [=](QPainter &p) { upperMolarDetails(p, md, bl, which == 8 ? 3 : 4); };
    } else {
        o.outline = lowerMolarOutline(md, bl);
        o.details = [=](QPainter &p) { lowerMolarDetails(p, md, bl, which == 6 ? 5 : 4); };
    }
    return o;
}

// The background stays black. Under the chart's rule of R + G + B − 40 it gets no positive alpha,
// while every grey inside a tooth does.
QImage blankCanvas(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// ---- Seen from the cheek side: crown at the bottom, front side (+x) towards the middle of
// the row. One unit is 60 pixels; x = 0 is the middle of the picture.

struct Side
{
    qreal length; // crown tip to root apex
    qreal crown;  // crown height
    qreal md;     // crown width at the contacts
    qreal neck;   // width at the neck
    int kind;     // 0 incisor, 1 canine, 2 premolar, 3 upper molar, 4 lower molar
    bool split;   // upper first premolar: the root forks near its end
    int cusps;    // molars: cusps seen from the cheek side
};

// The first digit is tested as in occlusalShape, and the last digit is clamped to 1..8. For
// example, 46 gives index 5: a lower molar showing three cheek cusps.
Side sideOf(int number)
{
    const bool upper = number / 10 == 1 || number / 10 == 2;
    static const Side upperSides[] = {{4.8, 2.15, 1.74, 1.30, 0, false, 0},
                                      {4.5, 1.84, 1.34, 1.00, 0, false, 0},
                                      {5.3, 2.04, 1.54, 1.12, 1, false, 0},
                                      {4.6, 1.74, 1.44, 1.02, 2, true, 0},
                                      {4.6, 1.70, 1.40, 1.00, 2, false, 0},
                                      {4.2, 1.54, 2.06, 1.66, 3, false, 2},
                                      {4.0, 1.50, 1.88, 1.54, 3, false, 2},
                                      {3.5, 1.42, 1.72, 1.44, 3, false, 2}};
    static const Side lowerSides[] = {{4.4, 1.84, 1.06, 0.76, 0, false, 0},
                                      {4.7, 1.90, 1.16, 0.80, 0, false, 0},
                                      {5.3, 2.24, 1.44, 1.06, 1, false, 0},
                                      {4.6, 1.74, 1.42, 1.00, 2, false, 0},
                                      {4.6, 1.66, 1.46, 1.02, 2, false, 0},
                                      {4.4, 1.54, 2.26, 1.84, 4, false, 3},
                                      {4.1, 1.50, 2.14, 1.74, 4, false, 2},
                                      {3.7, 1.44, 2.04, 1.70, 4, false, 2}};
    const int index = std::clamp(number % 10, 1, 8) - 1;
    return upper ? upperSides[index] : lowerSides[index];
}

// Sits at 5.45 × 60 = 327 px from the top. A tooth's length runs upward from here, so the canine's
// 5.3 puts its apex at 0.15, or 9 px.
constexpr qreal biteLine = 5.45; // the crown's lowest point, the same for every tooth

QPainterPath crownOutline(const Side &s)
{
    // yc is the neck line. For tooth 11 it is 5.45 − 2.15 = 3.30.
    const qreal yb = biteLine, yc = biteLine - s.crown, h = s.crown;
    const qreal m = s.md / 2, n = s.neck / 2;
    // The points go around the outline in order: along the neck from back to front, down the front
    // side, along the biting edge from front to back, then up the back side. The closed smooth
    // curve follows that order.
    Points top = {{-n, yc}, {0, yc - 0.14}, {n, yc}}; // the neck line bows towards the root
    Points mesial = {{m * 0.98, yc + 0.45 * h}};
    Points distal = {{-m, yc + 0.42 * h}};
    Points bite;
    switch (s.kind) {
    case 0: // a straight biting edge, the front corner sharper than the back one
        bite = {{m * 0.94, yb - 0.06}, {m * 0.4, yb}, {-m * 0.4, yb}, {-m * 0.86, yb - 0.12}};
        break;
    case 1: // one pointed cusp, its front slope the shorter
        bite = {{m * 0.96, yb - 0.34 * h},
                {m * 0.3, yb - 0.08},
                {0.04, yb},
                {-m * 0.34, yb - 0.1},
                {-m * 0.98, yb - 0.40 * h}};
        break;
    case 2:
        bite = {{m * 0.96, yb - 0.28 * h},
                {m * 0.28, yb - 0.07},
                {0.02, yb},
                {-m * 0.32, yb - 0.08},
                {-m * 0.98, yb - 0.32 * h}};
        break;
    // Molars get c equal slices, each with a peak at its centre, nudged 0.08 forward, and a notch
    // 0.12 up between slices. For tooth 16 (m = 1.03, c = 2) the peaks are at x = 0.595 and
    // −0.435, and the notch is at x = 0.
    default: { // molars: a scalloped edge of cusps
        bite = {{m, yb - 0.30 * h}};
        const int c = s.cusps;
        for (int i = 0; i < c; ++i) {
            const qreal x0 = m - (2 * m) * (i + 0.5) / c;
            bite.append({x0 + 0.08, yb});
            if (i + 1 < c)
                bite.append({m - (2 * m) * (i + 1.0) / c, yb - 0.12});
        }
        bite.append({-m, yb - 0.32 * h});
        break;
    }
    }
    Points all = top;
    all += mesial;
    all += bite;
    all += distal;
    return smooth(all, true);
}

// A root from its base on the neck (x0..x1 at yBase) to an apex: it narrows slowly, then
// rounds off; `bend` bows its middle backwards or forwards.
QPainterPath rootShape(qreal x0, qreal x1, qreal yBase, QPointF apex, qreal bend)
{
    // The base sits 0.35 below yBase, towards the crown. This lets the root overlap the neck,
    // leaving no gap for the crown to miss.
    const QPointF base((x0 + x1) / 2, yBase + 0.35);
    const qreal half = (x1 - x0) / 2;
    Points left, right;
    // There are five stations from base to apex. The centre line bows sideways by bend · sin(πt),
    // which is zero at both ends. The half width shrinks by 1 − 0.78·t^1.7, down to about 0.29 of
    // its starting value at t = 0.95.
    for (const qreal t : {0.0, 0.3, 0.58, 0.82, 0.95}) {
        const QPointF c = base + t * (apex - base)
                          + QPointF(bend * std::sin(std::numbers::pi * t), 0);
        const qreal w = half * (1 - std::pow(t, 1.7) * 0.78);
        left.append(c - QPointF(w, 0));
        // right is prepended so that the points run down the left side, through the apex, and back
        // up the right side as one closed loop.
        right.prepend(c + QPointF(w, 0));
    }
    Points all = left;
    all.append(apex);
    all += right;
    return smooth(all, true);
}

QList<QPainterPath> roots(const Side &s)
{
    const qreal yc = biteLine - s.crown, apexY = biteLine - s.length, n = s.neck / 2;
    switch (s.kind) {
    // The first root in each list is the one drawRoots treats as lying behind the others when it
    // shades them. Here it starts 0.4 higher, between the two cheek roots.
    case 3: // upper molar: two cheek roots, the palate root behind them
        return {rootShape(-n * 0.5, n * 0.5, yc - 0.4, {0.06, apexY}, 0.02),
                rootShape(0.05, n, yc - 0.1, {n * 0.55, apexY + 0.18}, -0.12),
                rootShape(-n, -0.05, yc - 0.1, {-n * 0.75, apexY + 0.34}, -0.06)};
    case 4: // lower molar: a front and a back root, both bent backwards
        return {rootShape(0.08, n, yc - 0.1, {n * 0.32, apexY}, -0.16),
                rootShape(-n, -0.12, yc - 0.1, {-n * 0.82, apexY + 0.16}, -0.08)};
    default:
        // The first of the two forked roots is the one shaded as behind.
        if (s.split)
            return {rootShape(-n * 0.7, n * 0.5, yc - 0.2, {-0.14, apexY + 0.1}, -0.04),
                    rootShape(-n * 0.5, n * 0.8, yc, {0.1, apexY}, -0.02)};
        return {rootShape(-n, n, yc, {-0.08, apexY}, -0.04)};
    }
}

// The roots as one silhouette: a molar's trunk and roots joined, the root behind the others
// (a molar's palate root, the second root of a forked premolar) a shade darker.
void drawRoots(QPainter &p, const Side &s)
{
    const QList<QPainterPath> rs = roots(s);
    const qreal yc = biteLine - s.crown, n = s.neck / 2;
    QPainterPath all;
    // The trunk joins the neck to the roots. It starts 0.3 inside the crown, which is painted over
    // it later, and rises 0.6 above the neck line.
    if (s.kind >= 3)
        all = smooth({{-n, yc + 0.3},
                      {-n * 0.94, yc - 0.45},
                      {0, yc - 0.6},
                      {n * 0.94, yc - 0.45},
                      {n, yc + 0.3}},
                     true);
    for (const QPainterPath &r : rs)
        all = all.united(r);
    const QRectF box = all.boundingRect();
    QLinearGradient across(box.left(), 0, box.right(), 0);
    across.setColorAt(0, grey(170));
    across.setColorAt(0.45, grey(214));
    across.setColorAt(1, grey(166));
    p.fillPath(all, across);
    // For an upper molar or a forked premolar, the part of the first root that the others do not
    // cover is filled darker. The other roots then get a thin outline, clipped to the silhouette.
    // A lower molar's two roots are only outlined, and a single root gets no inner line.
    const bool behind = s.kind == 3 || s.split;
    if (behind) {
        QPainterPath front;
        for (int i = 1; i < rs.size(); ++i)
            front = front.united(rs[i]);
        p.fillPath(rs[0].subtracted(front), grey(168));
        p.save();
        p.setClipPath(all);
        p.strokePath(front, QPen(grey(160), 0.03));
        p.restore();
    } else if (rs.size() > 1) {
        p.save();
        p.setClipPath(all);
        for (const QPainterPath &r : rs)
            p.strokePath(r, QPen(grey(170), 0.03));
        p.restore();
    }
    rim(p, all, 0.035, 150);
}

void drawSide(QPainter &p, const Side &s)
{
    // The roots come first, so the crown covers their bases and the lower edge of the trunk.
    drawRoots(p, s);
    const QPainterPath crown = crownOutline(s);
    const QRectF r = crown.boundingRect();
    // The first pass puts a light band at 42% across the crown. The second lays an alpha overlay
    // from top to bottom that darkens the neck and, more faintly, the biting edge.
    QLinearGradient across(r.left(), 0, r.right(), 0);
    across.setColorAt(0, grey(196));
    across.setColorAt(0.42, grey(246));
    across.setColorAt(1, grey(190));
    p.fillPath(crown, across);
    QLinearGradient down(0, r.top(), 0, r.bottom());
    down.setColorAt(0, grey(200, 150));
    down.setColorAt(0.3, grey(240, 0));
    down.setColorAt(1, grey(230, 60));
    p.fillPath(crown, down);
    p.save();
    p.setClipPath(crown, Qt::IntersectClip); // nothing of the details may fall on the black
    if (s.kind >= 3) {
        // The grooves lie on the borders between the cusps' equal slices. For tooth 46 (md 2.26,
        // three cusps) they fall at x = 0.377 and x = −0.377.
        for (int i = 1; i < s.cusps; ++i) { // the cheek-side grooves between the cusps
            const qreal x = s.md / 2 - s.md * i / s.cusps;
            groove(p, {{x + 0.02, biteLine - 0.14}, {x, biteLine - 0.5 * s.crown}}, 0.05, 150);
        }
    } else {
        // A front tooth gets one vertical ridge up the middle of its crown instead.
        ridge(p, {{0.02, biteLine - 0.2}, {0.0, biteLine - s.crown + 0.3}}, 0.16);
    }
    p.restore();
    rim(p, crown, 0.035, 160);
}

} // namespace

QImage occlusal(int number)
{
    const int q = number / 10;
    const bool mirrorFrame = q == 4; // its front side lies to the left in the arch's frame
    const bool mirrorFile = q == 2 || q == 3;
    // Quadrant 2 is drawn as quadrant 1 and quadrant 3 as quadrant 4: 23 becomes 13, and 37
    // becomes 47, each then mirrored left to right. The recursion goes only one level deep,
    // because the base number's first digit is 1 or 4.
    const int base = mirrorFile ? (q == 2 ? 10 : 40) + number % 10 : number;
    if (mirrorFile)
        return occlusal(base).mirrored(true, false);

    const Occlusal shape = occlusalShape(number);
    QTransform frame;
    // The frame combines the chart's angle for this tooth with the left-right flip for quadrant 4,
    // so the picture is laid out like the chart.
    frame.rotateRadians(-ToothChartGeometry::angleAdjustment(number));
    frame.scale(mirrorFrame ? -1 : 1, 1);
    const QRectF reach = frame.map(shape.outline).boundingRect();
    // extent is how far the transformed outline reaches from the centre along either axis. fit
    // maps that reach to 0.97 of half the picture; an extent of 0.9 gives a fit of about 1.08.
    const qreal extent = std::max({-reach.left(), reach.right(), -reach.top(), reach.bottom()});
    // Every tooth fills its picture: the chart sizes the boxes by the teeth's widths already.
    const qreal fit = 0.97 / extent;

    QImage image = blankCanvas(occlusalSide, occlusalSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the middle of the picture and sets one unit to half the side times fit.
    // The frame is then combined with this, so the outline's coordinates go through the frame
    // first.
    p.translate(occlusalSide / 2.0, occlusalSide / 2.0);
    p.scale(occlusalSide / 2.0 * fit, occlusalSide / 2.0 * fit);
    p.setTransform(frame, true);
    fillBody(p, shape.outline, shape.light, 1.0, 236, 178);
    p.save();
    // Clipping to the outline keeps cusps, grooves and ridges that run past the edge off the
    // black.
    p.setClipPath(shape.outline);
    shape.details(p);
    p.restore();
    // The rim is drawn last so that it lies over the details at the edge.
    rim(p, shape.outline, 0.03, 150);
    return image;
}

QImage lateral(int number)
{
    const int q = number / 10;
    if (q == 2 || q == 3)
        return lateral((q == 2 ? 10 : 40) + number % 10).mirrored(true, false);
    const Side s = sideOf(number);
    // Molars get the wider canvas; Side::kind 3 and 4 are the molars.
    const int width = s.kind >= 3 ? lateralMolarWidth : lateralFrontWidth;
    QImage image = blankCanvas(width, lateralHeight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // x = 0 is the middle of the picture and y counts down from the top, at 60 px per unit. The
    // bite line therefore lands at 327 px.
    p.translate(width / 2.0, 0);
    p.scale(60, 60);
    drawSide(p, s);
    return image;
}

} // namespace ToothDrawing
