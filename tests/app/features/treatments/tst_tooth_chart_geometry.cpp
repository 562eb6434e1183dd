// The chart's placement of teeth: the ovals, the packing of each arch against the worked
// figures, the fit inside the widget, and the lateral rows.

#include "features/treatments/tooth_chart_geometry.h"

#include <QTest>

#include <cmath>

namespace Geo = ToothChartGeometry;

// Qt Test calls each `_data` slot first to build its rows, then runs the matching test once per
// row; slots without a `_data` partner run once.
class TestToothChartGeometry final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oval_data();
    void oval();
    void workedFigures_data();
    void workedFigures();
    void arcFilled_data();
    void arcFilled();
    void archOrder();
    void fitKeepsEveryToothInside_data();
    void fitKeepsEveryToothInside();
    void lateralRows_data();
    void lateralRows();
    void lateralShift();
};

namespace {

// Absolute difference within `tolerance`. The default of 0.006 covers figures written to two
// decimals, since rounding to two decimals moves a value by at most 0.005.
bool near(qreal a, qreal b, qreal tolerance = 0.006)
{
    return std::abs(a - b) <= tolerance;
}

// Gives the position of a tooth number in `layout.numbers`, which the tests use to index
// `layout.samples`, so the two lists are read as parallel; an absent number gives -1, and `at()`
// is then out of range.
int indexOf(const Geo::OcclusalLayout &layout, int number)
{
    return int(layout.numbers.indexOf(number));
}

} // namespace

// In every row the figures keep ry at 1.34 × rx for permanent teeth and 1.28 × rx for primary
// ones, and height at 2 × ry + 112: for 100 permanent, 2 × 75.04 + 112 = 262.08. The 100 rows
// share rx 56, the floor named in the first row.
void TestToothChartGeometry::oval_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<qreal>("rx");
    QTest::addColumn<qreal>("ry");
    QTest::addColumn<qreal>("height");
    QTest::newRow("100 primary: the floor") << 100.0 << true << 56.0 << 71.68 << 255.36;
    QTest::newRow("100 permanent") << 100.0 << false << 56.0 << 75.04 << 262.08;
    QTest::newRow("800 permanent") << 800.0 << false << 374.0 << 501.16 << 1114.32;
}

// Each of the three figures is held to the default 0.006 tolerance.
void TestToothChartGeometry::oval()
{
    QFETCH(qreal, width);
    QFETCH(bool, primary);
    QFETCH(qreal, rx);
    QFETCH(qreal, ry);
    QFETCH(qreal, height);
    const Geo::OvalGeom g = Geo::ovalFor(width, primary ? Dentition::primary : Dentition::permanent);
    QVERIFY(near(g.radiusX, rx));
    QVERIFY(near(g.radiusY, ry));
    QVERIFY(near(g.height, height));
}

void TestToothChartGeometry::workedFigures_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<qreal>("size");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("y");
    QTest::addColumn<qreal>("angle"); // NaN: not given
    QTest::newRow("11") << 11 << 81.14 << 359.42 << 30.96 << -0.08;
    QTest::newRow("21 mirrors 11") << 21 << 81.14 << 440.58 << 30.96 << 0.08;
    QTest::newRow("18") << 18 << 91.96 << 27.69 << 481.56 << 0.13;
    QTest::newRow("41") << 41 << 72.09 << 364.01 << 1083.99 << qQNaN();
    QTest::newRow("36") << 36 << 85.76 << 739.23 << 796.18 << 0.56;
}

// Checks single teeth against the worked figures, then repacks the tooth's arch on its own and
// checks the arch-wide totals.
void TestToothChartGeometry::workedFigures()
{
    QFETCH(int, number);
    QFETCH(qreal, size);
    QFETCH(qreal, x);
    QFETCH(qreal, y);
    QFETCH(qreal, angle);
    const Geo::OcclusalLayout layout = Geo::occlusal(800, Dentition::permanent);
    // The centres sit 28 either side of half the oval's height: 1114.32 / 2 = 557.16, less 28
    // gives 529.16 and plus 28 gives 585.16.
    QVERIFY(near(layout.upperCenter.x(), 400) && near(layout.upperCenter.y(), 529.16));
    QVERIFY(near(layout.lowerCenter.y(), 585.16));
    const Geo::ArchSample s = layout.samples.at(indexOf(layout, number));
    QVERIFY2(near(s.size, size, 0.01), qPrintable(QString::number(s.size)));
    QVERIFY2(near(s.center.x(), x, 0.01) && near(s.center.y(), y, 0.01),
             qPrintable(QStringLiteral("%1, %2").arg(s.center.x()).arg(s.center.y())));
    // A NaN angle in the data row turns this check off.
    if (!qIsNaN(angle))
        QVERIFY2(near(s.angle, angle, 0.005), qPrintable(QString::number(s.angle)));

    const bool upper = ToothCatalog::isUpper(number);
    // Uses the 800 permanent oval's radii from `oval_data` (374 and 501.16), so the packing
    // matches the one inside `occlusal`.
    const Geo::ArchPacking packing = Geo::packArch(upper ? layout.upperCenter : layout.lowerCenter,
                                                   ToothCatalog::jawOrder(Dentition::permanent,
                                                                          upper),
                                                   upper,
                                                   374,
                                                   501.16);
    qreal gaps = 0;
    for (qreal g : packing.gaps)
        gaps += g;
    // Both arches share these radii, so their lengths match: half the ellipse perimeter, π(3(a +
    // b) − √((3a + b)(a + 3b))) / 2 with a = 374 and b = 501.16, comes to 1381.96.
    QVERIFY(near(packing.length, 1381.96, 0.01));
    // The gap sums and units differ because each jaw's teeth take a different share of the same
    // length.
    QVERIFY(near(gaps, upper ? 13.29 : 11.43, 0.01));
    QVERIFY(near(packing.unit, upper ? 44.21 : 37.61, 0.01));
}

// A width of 100 is included, so the rows where the radius is held at its floor are also checked.
void TestToothChartGeometry::arcFilled_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("primary");
    for (const qreal width : {100.0, 420.0, 800.0, 1440.0})
        for (const bool primary : {false, true})
            QTest::addRow("%d %s", int(width), primary ? "primary" : "permanent")
                << width << primary;
}

// The sizes and the gaps together cover each half oval exactly.
void TestToothChartGeometry::arcFilled()
{
    QFETCH(qreal, width);
    QFETCH(bool, primary);
    const Dentition d = primary ? Dentition::primary : Dentition::permanent;
    const Geo::OvalGeom g = Geo::ovalFor(width, d);
    for (const bool upper : {true, false}) {
        // Centres the oval in a width × height box, the same place `occlusal` would use.
        const Geo::ArchPacking p = Geo::packArch({width / 2, g.height / 2},
                                                 ToothCatalog::jawOrder(d, upper),
                                                 upper,
                                                 g.radiusX,
                                                 g.radiusY);
        // There is one gap more than there are teeth: one before the first tooth, one between each
        // pair and one after the last.
        QCOMPARE(p.gaps.size(), p.samples.size() + 1);
        qreal total = 0;
        for (const Geo::ArchSample &s : p.samples)
            total += s.size;
        for (qreal gap : p.gaps)
            total += gap;
        // The tolerance of 1e-6 requires the packing to use up the length exactly, not just to
        // display precision.
        QVERIFY2(near(total, p.length, 1e-6),
                 qPrintable(QStringLiteral("%1 vs %2").arg(total).arg(p.length)));
    }
    // An empty tooth list gives an empty result instead of failing.
    QVERIFY(Geo::packOval({0, 0}, {}, true, 100, 100).isEmpty());
}

void TestToothChartGeometry::archOrder()
{
    const Geo::OcclusalLayout l = Geo::occlusal(800, Dentition::permanent);
    const auto at = [&](int n) { return l.samples.at(indexOf(l, n)).center; };
    // In screen terms, 11 lies left of the midline and 21 right of it, so the chart is drawn as
    // seen facing the patient.
    QVERIFY(at(11).x() < 400 && at(21).x() > 400);
    QVERIFY(at(11).y() < at(12).y() && at(21).y() < at(22).y()); // the top of the upper arch
    // 18 lies left of every other upper right tooth and 28 right of every upper left one, so each
    // quadrant runs from the midline out to its last molar.
    for (int n : {17, 16, 15, 14, 13, 12, 11})
        QVERIFY(at(18).x() < at(n).x());
    for (int n : {27, 26, 25, 24, 23, 22, 21})
        QVERIFY(at(28).x() > at(n).x());
    QVERIFY(at(48).x() < at(47).x() && at(48).y() < at(41).y()); // the left end of the lower arch
}

void TestToothChartGeometry::fitKeepsEveryToothInside_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("primary");
    // These widths include 200, the narrowest, where the end molars' turned boxes are most likely
    // to cross the edge.
    for (const qreal width : {200.0, 368.0, 608.0, 1440.0})
        for (const bool primary : {false, true})
            QTest::addRow("%d %s", int(width), primary ? "primary" : "permanent")
                << width << primary;
}

// The turned boxes of the end molars reach past the w x H box; the widget makes room for them.
void TestToothChartGeometry::fitKeepsEveryToothInside()
{
    QFETCH(qreal, width);
    QFETCH(bool, primary);
    const Geo::OcclusalFit fit = Geo::fitOcclusal(width,
                                                  primary ? Dentition::primary
                                                          : Dentition::permanent);
    // `paintedBounds` covers the turned tooth boxes; shifting them by `fit.offset` puts them in
    // widget coordinates.
    const QRectF painted = Geo::paintedBounds(fit.layout.samples).translated(fit.offset);
    // A slack of 0.01 allows for floating rounding at the edges.
    QVERIFY2(painted.left() >= -0.01 && painted.right() <= width + 0.01,
             qPrintable(QStringLiteral("%1..%2").arg(painted.left()).arg(painted.right())));
    QVERIFY(painted.top() >= -0.01 && painted.bottom() <= fit.height + 0.01);
}

// The rows fit unit = width ÷ teeth in the jaw, held between 20 and 48. For example 560 / 16 = 35,
// 800 / 16 = 50 is capped to 48, and 100 / 16 is raised to 20. Height is 3.5 × unit in every row.
void TestToothChartGeometry::lateralRows_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("primary");
    QTest::addColumn<qreal>("unit");
    QTest::addColumn<qreal>("height");
    QTest::newRow("800 permanent: capped") << 800.0 << false << 48.0 << 168.0;
    QTest::newRow("200 primary") << 200.0 << true << 20.0 << 70.0;
    QTest::newRow("100 permanent: floor") << 100.0 << false << 20.0 << 70.0;
    QTest::newRow("560 permanent") << 560.0 << false << 35.0 << 122.5;
}

// Checks each cell's order, sizes, label side and spacing, plus where the row meets its edges.
void TestToothChartGeometry::lateralRows()
{
    QFETCH(qreal, width);
    QFETCH(bool, primary);
    QFETCH(qreal, unit);
    QFETCH(qreal, height);
    const Dentition d = primary ? Dentition::primary : Dentition::permanent;
    for (const bool upper : {true, false}) {
        const QList<int> &teeth = ToothCatalog::jawOrder(d, upper);
        const Geo::LateralRow row = Geo::lateralRow(width, teeth, upper);
        // Compared exactly, because the unit and height come out as whole or half values here.
        QCOMPARE(row.unit, unit);
        QCOMPARE(row.height, height);
        QCOMPARE(row.cells.size(), teeth.size());
        // For a jaw of 16 this is 8 and for a jaw of 10 it is 5, the cells that `lateralShift`
        // moves furthest off the edge.
        const int middle = int(teeth.size()) / 2;
        for (int i = 0; i < row.cells.size(); ++i) {
            const Geo::LateralCell &c = row.cells[i];
            QCOMPARE(c.number, teeth[i]);
            QVERIFY(near(c.pictureBox.height(), 2.6 * unit));
            // The numbers lie between the rows: under the upper pictures, over the lower ones.
            QVERIFY(upper ? c.labelBox.top() >= c.pictureBox.bottom() - 1e-9
                          : c.labelBox.bottom() <= c.pictureBox.top() + 1e-9);
            if (i > 0) {
                const qreal gap = c.pictureBox.left() - row.cells[i - 1].pictureBox.right();
                const bool bothFront = ToothCatalog::isFront(teeth[i])
                                       && ToothCatalog::isFront(teeth[i - 1]);
                // Two neighbouring front teeth are 1 apart; any pair involving a back tooth is 2
                // apart.
                QVERIFY(near(gap, bothFront ? 1 : 2, 1e-9));
                // A front cell against a molar cell is 10 : 13.
                const qreal ratio = c.pictureBox.width() / row.cells[i - 1].pictureBox.width();
                QVERIFY(near(ratio,
                             qreal(Geo::lateralWeight(teeth[i])) / Geo::lateralWeight(teeth[i - 1]),
                             1e-9));
            }
        }
        // The last picture ends exactly at the width, even when the unit is capped, so cell widths
        // follow the weights and not the unit alone.
        QVERIFY(near(row.cells.last().pictureBox.right(), width, 1e-9));
        // The middle of the row sits 10 off its edge, the ends on it.
        const qreal edgeGap = upper ? row.height - row.cells.first().labelBox.bottom()
                                    : row.cells.first().labelBox.top();
        QVERIFY(near(edgeGap, 0, 1e-9));
        const qreal middleGap = upper ? row.height - row.cells[middle].labelBox.bottom()
                                      : row.cells[middle].labelBox.top();
        // The middle cell's label sits just under 10 off the edge; the slack down to 9.5 allows
        // for the shift easing in.
        QVERIFY(middleGap > 9.5 && middleGap <= 10);
    }
}

// The expected values give 10 to a middle index (0 of 1, 2 of 5) and 0 to either end of a 16-cell
// row.
void TestToothChartGeometry::lateralShift()
{
    QCOMPARE(Geo::lateralShift(0, 1), 10.0);
    QCOMPARE(Geo::lateralShift(0, 16), 0.0);
    QCOMPARE(Geo::lateralShift(15, 16), 0.0);
    QCOMPARE(Geo::lateralShift(2, 5), 10.0);
    // In a one-cell row the only cell is also the middle, so its label sits 10 off the edge and
    // not on it.
    const Geo::LateralRow one = Geo::lateralRow(100, {11}, true);
    QVERIFY(near(one.height - one.cells.first().labelBox.bottom(), 10, 1e-9));
}

// The geometry needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestToothChartGeometry)
#include "tst_tooth_chart_geometry.moc"
