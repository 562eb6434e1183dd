#pragma once

#include "features/treatments/tooth_catalog.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// Where the tooth chart puts each tooth, as pure functions of the available width and the
// dentition; the chart widget only paints what these give. Logical pixels, y downward, angles
// in radians with positive turning clockwise on screen.
namespace ToothChartGeometry {

// One tooth on an arch: the centre of its square box, the turn of its picture, the box's side.
struct ArchSample
{
    QPointF center;
    qreal angle = 0;
    qreal size = 0;

    // The box turned about its centre, as four corners.
    QPolygonF corners() const;
};

// The two half ovals of the occlusal view and the height of the box that holds them.
struct OvalGeom
{
    qreal radiusX = 0;
    qreal radiusY = 0;
    qreal height = 0;
};

// One packed arch, with what the packing spent: the gaps before, between and after the teeth
// (one more than the teeth), the arc length and the unit the sizes were measured in.
struct ArchPacking
{
    QList<ArchSample> samples;
    QList<qreal> gaps;
    qreal length = 0;
    qreal unit = 0;
};

// The whole occlusal view for width w: the upper teeth, then the lower ones (the painting
// order), each with its sample.
struct OcclusalLayout
{
    OvalGeom oval;
    QPointF upperCenter;
    QPointF lowerCenter;
    QList<int> numbers;
    QList<ArchSample> samples;
};

OvalGeom ovalFor(qreal width, Dentition dentition);
ArchPacking packArch(QPointF center, const QList<int> &teeth, bool upper, qreal rx, qreal ry);
inline QList<ArchSample> packOval(
    QPointF center, const QList<int> &teeth, bool upper, qreal rx, qreal ry)
{
    return packArch(center, teeth, upper, rx, ry).samples;
}
OcclusalLayout occlusal(qreal width, Dentition dentition);

// The width factor of a tooth on its arch, before the front stretch.
qreal widthFactor(int number);
// What the arch rules add to a tooth's turn beyond following the arch (molars lie across it,
// premolars and lower front teeth are turned further). The pictures are drawn against it.
qreal angleAdjustment(int number);
// The rectangle the turned boxes cover, which may reach past the w x H box.
QRectF paintedBounds(const QList<ArchSample> &samples);

// The occlusal view inside a widget of width `outerWidth`: the w x H box is inset by the
// turned boxes' reach past it, so that no tooth is cut off at the widget's edges.
struct OcclusalFit
{
    OcclusalLayout layout;
    QPointF offset; // of the w x H box in the widget
    qreal height = 0;
};
OcclusalFit fitOcclusal(qreal outerWidth, Dentition dentition);

// One cell of a lateral row: its tooth, the box its picture fits into and its number label.
struct LateralCell
{
    int number = 0;
    QRectF pictureBox;
    QRectF labelBox;
};

// One row of side pictures for width w; cells run left to right whatever the reading direction.
struct LateralRow
{
    qreal unit = 0; // v: the scale of the row, w / n held to 20..48
    qreal height = 0;
    QList<LateralCell> cells;
};

inline constexpr qreal lateralLabelHeight = 9 * 1.2;
inline constexpr qreal lateralRowGap = 2;
inline constexpr qreal togglesGap = 12;
inline constexpr qreal toggleSize = 44;
inline constexpr qreal toggleSpacing = 10;

LateralRow lateralRow(qreal width,
                      const QList<int> &teeth,
                      bool upper,
                      qreal labelHeight = lateralLabelHeight);
// How far the middle cells of a row reach above its top (only at the smallest scale, where the
// shift exceeds the free room); the chart leaves that much room over the upper row.
qreal lateralOverhang(const LateralRow &row);
// The cell weight of a tooth in a lateral row: 10 for a front tooth, 13 for a molar.
int lateralWeight(int number);
// How far the i-th of n cells is moved off its edge: 10 in the middle of the row, 0 at its ends.
qreal lateralShift(int index, int count);

} // namespace ToothChartGeometry
