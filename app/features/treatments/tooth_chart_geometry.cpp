/*
 * Computes where each tooth of the chart goes, as pure functions of the width and the dentition.
 * For the occlusal view, occlusal() sizes two half ovals with ovalFor(), and packArch() samples
 * each one as a polyline. It then sizes the teeth so that they fill the arc between the gaps, and
 * turns each tooth by the arc's direction plus angleAdjustment(). fitOcclusal() reruns occlusal()
 * on a narrower width until the turned boxes stay inside the widget. For the lateral view,
 * lateralRow() shares a row's width out by cell weight and moves the middle cells with
 * lateralShift().
 */
#include "features/treatments/tooth_chart_geometry.h"

#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ToothChartGeometry {

namespace {

constexpr qreal pi = std::numbers::pi;
// Number of straight segments the half oval is cut into; the arrays in Arc hold one more point
// than this.
constexpr int arcSteps = 360;

// Width factors by position 1-8 (permanent) or 1-5 (primary), upper and lower jaw.
constexpr std::array<qreal, 8> permanentUpper = {1.48, 1.32, 1.42, 1.68, 1.76, 2.02, 1.88, 2.08};
constexpr std::array<qreal, 8> permanentLower = {1.38, 1.44, 1.62, 1.88, 1.96, 2.28, 2.12, 2.32};
constexpr std::array<qreal, 5> primaryUpper = {1.32, 1.36, 1.46, 1.56, 2.1};
constexpr std::array<qreal, 5> primaryLower = {1.58, 1.62, 1.72, 1.78, 2.38};

// The half oval sampled at 361 points, with the arc length up to each.
struct Arc
{
    // points[0] is the left end of the half oval and points[arcSteps] the right end, for both
    // jaws.
    std::array<QPointF, arcSteps + 1> points;
    // lengths[0] is 0 and the values never decrease, which lower_bound in pointAt relies on.
    std::array<qreal, arcSteps + 1> lengths;

    // Takes a distance `x` along the arc and returns the point by linear interpolation inside the
    // segment that holds it. A value at or below 0 clamps to points[0], and a value past the end
    // clamps to the last point.
    QPointF pointAt(qreal x) const
    {
        // Searching from index 1 keeps i - 1 a valid index below.
        const auto found = std::lower_bound(lengths.begin() + 1, lengths.end(), x);
        const int i = found == lengths.end() ? arcSteps : int(found - lengths.begin());
        const qreal span = lengths[i] - lengths[i - 1];
        // A zero-length segment (span 0) would divide by zero, so it takes its start point.
        const qreal t = span > 0 ? std::clamp((x - lengths[i - 1]) / span, 0.0, 1.0) : 0.0;
        return points[i - 1] + t * (points[i] - points[i - 1]);
    }
};

// Theta runs from pi to 0 for the upper jaw and from pi to 2*pi for the lower jaw. With y = cy -
// ry*sin(theta), the upper arc bulges upward by ry and the lower arc bulges downward. Both are
// walked left to right, so index 0 always starts at (cx - rx, cy).
Arc sampleArc(QPointF c, bool upper, qreal rx, qreal ry)
{
    Arc arc;
    const qreal end = upper ? 0 : 2 * pi;
    for (int i = 0; i <= arcSteps; ++i) {
        const qreal theta = pi + (qreal(i) / arcSteps) * (end - pi);
        arc.points[i] = QPointF(c.x() + rx * std::cos(theta), c.y() - ry * std::sin(theta));
        arc.lengths[i] = i == 0 ? 0
                                : arc.lengths[i - 1]
                                      + std::hypot(arc.points[i].x() - arc.points[i - 1].x(),
                                                   arc.points[i].y() - arc.points[i - 1].y());
    }
    return arc;
}

// The teeth list must not be empty, because of first() and last(); packArch checks this before
// calling. Gaps are fractions of the arc length. For a length of 1000: 1.2 between two molars,
// 0.07 between two lower front teeth, 0.22 elsewhere. The gap at each end is 1.2 when the tooth
// there is a molar and 0.22 otherwise.
QList<qreal> gapsFor(const QList<int> &teeth, qreal length)
{
    const auto endGap = [length](int n) {
        return ToothCatalog::isMolar(n) ? 0.0012 * length : 0.00022 * length;
    };
    QList<qreal> gaps;
    gaps.append(endGap(teeth.first()));
    for (int k = 1; k < teeth.size(); ++k) {
        const int a = teeth[k - 1];
        const int b = teeth[k];
        if (ToothCatalog::isMolar(a) && ToothCatalog::isMolar(b))
            gaps.append(0.0012 * length);
        else if (ToothCatalog::isLowerFront(a) && ToothCatalog::isLowerFront(b))
            gaps.append(0.00007 * length);
        else
            gaps.append(0.00022 * length);
    }
    gaps.append(endGap(teeth.last()));
    return gaps;
}

} // namespace

// Maps the axis-aligned square of side `size`, centred on the origin, by a rotation followed by a
// move to `center`.
QPolygonF ArchSample::corners() const
{
    const qreal h = size / 2;
    QTransform t;
    t.translate(center.x(), center.y());
    t.rotateRadians(angle);
    return t.map(QPolygonF(QRectF(-h, -h, size, size)));
}

OvalGeom ovalFor(qreal width, Dentition dentition)
{
    OvalGeom g;
    // Horizontal radius is half the width less a 26 margin, never below 56. For a width of 400 it
    // is 174. A permanent set then gets a radiusY of 233.16 and a height of 578.32, the 112
    // leaving room above and below the two arcs.
    g.radiusX = std::max(width / 2 - 26, 56.0);
    g.radiusY = g.radiusX * (dentition == Dentition::primary ? 1.28 : 1.34);
    g.height = 2 * g.radiusY + 112;
    return g;
}

qreal widthFactor(int number)
{
    const int p = ToothCatalog::position(number);
    const bool upper = ToothCatalog::isUpper(number);
    if (ToothCatalog::isPermanent(number)) {
        if (p < 1 || p > 8)
            return 1.0;
        // A position outside 1-8 (or 1-5 for primary teeth) falls back to a factor of 1.0 instead
        // of indexing past the table.
        return (upper ? permanentUpper : permanentLower)[p - 1];
    }
    if (p < 1 || p > 5)
        return 1.0;
    return (upper ? primaryUpper : primaryLower)[p - 1];
}

// Sums quarter turns and smaller turns by quadrant and position. Molars start at -pi/2, which
// becomes +pi/2 in quadrants 1, 4, 5 and 8. Permanent positions 4 and 5 get a quadrant-specific
// extra turn, with position 5 turned pi/9 more in quadrants 1 and 2. Positions 1-3 in quadrants 3,
// 4, 7 and 8 are turned half a revolution.
qreal angleAdjustment(int number)
{
    const int q = ToothCatalog::quadrant(number);
    const int p = ToothCatalog::position(number);
    const bool permanent = ToothCatalog::isPermanent(number);
    qreal a = 0;
    if (ToothCatalog::isMolar(number)) {
        a -= pi / 2;
        if (q == 1 || q == 4 || q == 5 || q == 8)
            a += pi;
    }
    if (permanent && (p == 4 || p == 5)) {
        if (q == 1)
            a += pi / 6 + (p == 5 ? pi / 9 : 0);
        else if (q == 2)
            a -= pi / 6 + (p == 5 ? pi / 9 : 0);
        else if (q == 3)
            a += pi + pi / 3;
        else if (q == 4)
            a += pi - pi / 3;
    }
    if (p >= 1 && p <= 3 && (q == 3 || q == 4 || q == 7 || q == 8))
        a += pi;
    return a;
}

ArchPacking packArch(QPointF center, const QList<int> &teeth, bool upper, qreal rx, qreal ry)
{
    ArchPacking packing;
    if (teeth.isEmpty())
        return packing;
    const Arc arc = sampleArc(center, upper, rx, ry);
    packing.length = arc.lengths.back();
    packing.gaps = gapsFor(teeth, packing.length);
    // Front teeth are widened by this factor, more on the lower arch. The same factor enters both
    // `weight` and each size, so the sizes still add up to the free length.
    const qreal stretch = upper ? 1.24 : 1.3888;
    qreal gapSum = 0;
    for (qreal g : packing.gaps)
        gapSum += g;
    qreal weight = 0;
    for (int n : teeth)
        weight += widthFactor(n) * (ToothCatalog::isFront(n) ? stretch : 1.0);
    if (weight == 0)
        weight = 1;
    // The free length is shared out in proportion to each tooth's weight, so the boxes and gaps
    // together span the whole arc. Example: length 1000, gaps summing to 10, weight 20 gives a
    // unit of 49.5. A non-front tooth with factor 2.02 then gets a box side of 99.99. The 1.0
    // floor keeps the unit positive when the gaps would eat the whole arc.
    packing.unit = std::max(packing.length - gapSum, 1.0) / weight;

    qreal s = packing.gaps.first();
    for (int j = 0; j < teeth.size(); ++j) {
        const int n = teeth[j];
        ArchSample sample;
        sample.size = widthFactor(n) * packing.unit * (ToothCatalog::isFront(n) ? stretch : 1.0);
        // `s` is the arc distance where this tooth's box starts, so the box's centre lies half a
        // side further along the arc.
        sample.center = arc.pointAt(s + sample.size / 2);
        // Adding pi/2 to the outward direction from the oval's centre makes the picture upright at
        // the top of the upper arc, where the direction is straight up (atan2 gives -pi/2).
        sample.angle = std::atan2(sample.center.y() - center.y(), sample.center.x() - center.x())
                       + pi / 2 + angleAdjustment(n);
        packing.samples.append(sample);
        // gaps[j + 1] is the gap after tooth j; gaps holds one more entry than teeth, so it never
        // runs out.
        s += sample.size + packing.gaps[j + 1];
    }
    return packing;
}

OcclusalLayout occlusal(qreal width, Dentition dentition)
{
    OcclusalLayout layout;
    layout.oval = ovalFor(width, dentition);
    // The two centres sit 28 above and below the middle. The upper arc's top then lands at
    // height/2 - 28 - radiusY = 28 from the box's top, and the lower arc's bottom lands 28 from
    // its bottom.
    layout.upperCenter = QPointF(width / 2, layout.oval.height / 2 - 28);
    layout.lowerCenter = QPointF(width / 2, layout.oval.height / 2 + 28);
    // Upper jaw first, so `numbers` and `samples` line up index by index in painting order.
    for (const bool upper : {true, false}) {
        const QList<int> &teeth = ToothCatalog::jawOrder(dentition, upper);
        layout.numbers += teeth;
        layout.samples += packOval(upper ? layout.upperCenter : layout.lowerCenter,
                                   teeth,
                                   upper,
                                   layout.oval.radiusX,
                                   layout.oval.radiusY);
    }
    return layout;
}

QRectF paintedBounds(const QList<ArchSample> &samples)
{
    QRectF bounds;
    for (const ArchSample &s : samples)
        bounds |= s.corners().boundingRect();
    return bounds;
}

// Each pass narrows the inner width by the reach found in the previous pass, on both sides. The
// loop stops after four passes, when the overflow is at most half a pixel, or when the width has
// hit its floor of 1. Example: an outerWidth of 400 with teeth reaching 6.3 past the left edge
// gives a side of 7 and a second pass at a width of 386.
OcclusalFit fitOcclusal(qreal outerWidth, Dentition dentition)
{
    // Narrowing the box narrows the teeth too, so the room they need is found in a few steps.
    OcclusalFit fit;
    qreal side = 0;
    for (int step = 0; step < 4; ++step) {
        const qreal inner = std::max(outerWidth - 2 * side, 1.0);
        fit.layout = occlusal(inner, dentition);
        const QRectF reach = paintedBounds(fit.layout.samples);
        const qreal more = std::max({0.0, -reach.left(), reach.right() - inner});
        if (more <= 0.5 || inner <= 1.0)
            break;
        side = std::ceil(side + more);
    }
    const QRectF bounds = paintedBounds(fit.layout.samples);
    const qreal inner = std::max(outerWidth - 2 * side, 1.0);
    // The vertical overflow is not fitted in. Instead, room for it is added above and below the
    // oval's height, and the box is moved down by the top overflow.
    const qreal top = std::ceil(std::max(0.0, -bounds.top()));
    const qreal bottom = std::ceil(std::max(0.0, bounds.bottom() - fit.layout.oval.height));
    fit.offset = QPointF((outerWidth - inner) / 2, top);
    fit.height = top + fit.layout.oval.height + bottom;
    return fit;
}

qreal lateralOverhang(const LateralRow &row)
{
    qreal top = 0;
    for (const LateralCell &c : row.cells)
        top = std::min({top, c.pictureBox.top(), c.labelBox.top()});
    return -top;
}

int lateralWeight(int number)
{
    return ToothCatalog::isFront(number) ? 10 : 13;
}

qreal lateralShift(int index, int count)
{
    // `g` runs from -0.5 at the first cell to 0.5 at the last, so the shift is the parabola 10*(1
    // - 4g²). Example: with 8 cells, index 0 gets 0 and index 3 gets about 9.8. A single cell gets
    // the full 10.
    const qreal g = (count == 1 ? 0.5 : qreal(index) / (count - 1)) - 0.5;
    return 10 * (1 - 4 * g * g);
}

LateralRow lateralRow(qreal width, const QList<int> &teeth, bool upper, qreal labelHeight)
{
    LateralRow row;
    const int n = int(teeth.size());
    if (n == 0)
        return row;
    // Example: a width of 320 with 16 teeth gives unit 20, a row height of 70 and a picture height
    // of 52.
    row.unit = std::clamp(width / n, 20.0, 48.0);
    row.height = 3.5 * row.unit;
    qreal spacers = 0;
    int weights = 0;
    for (int i = 0; i < n; ++i) {
        weights += lateralWeight(teeth[i]);
        if (i > 0)
            spacers += ToothCatalog::isFront(teeth[i]) && ToothCatalog::isFront(teeth[i - 1]) ? 1
                                                                                              : 2;
    }
    // Fixed spacers are 1 between two front teeth and 2 elsewhere; the rest is split by weight.
    // The cells plus spacers therefore end exactly at `width` whenever `flexible` is positive.
    const qreal flexible = std::max(width - spacers, 0.0);
    const qreal pictureHeight = 2.6 * row.unit;
    const qreal cellHeight = pictureHeight + labelHeight;
    qreal x = 0;
    for (int i = 0; i < n; ++i) {
        const int number = teeth[i];
        if (i > 0)
            x += ToothCatalog::isFront(number) && ToothCatalog::isFront(teeth[i - 1]) ? 1 : 2;
        const qreal w = flexible * lateralWeight(number) / weights;
        const qreal d = lateralShift(i, n);
        // Upper cells hug the row's bottom with the picture above the label, and lower cells hug
        // the top with the label above the picture, so both rows' labels meet between the rows.
        // The shift moves the middle cells away from that edge. The free room is 0.9*unit -
        // labelHeight, only 7.2 at unit 20, so the middle upper cells then rise above the row's
        // top.
        const qreal top = upper ? row.height - cellHeight - d : d;
        LateralCell cell{number, {}, {}};
        if (upper) {
            cell.pictureBox = QRectF(x, top, w, pictureHeight);
            cell.labelBox = QRectF(x, top + pictureHeight, w, labelHeight);
        } else {
            cell.labelBox = QRectF(x, top, w, labelHeight);
            cell.pictureBox = QRectF(x, top + labelHeight, w, pictureHeight);
        }
        row.cells.append(cell);
        x += w;
    }
    return row;
}

} // namespace ToothChartGeometry
