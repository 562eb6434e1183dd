// The tooth chart as a user meets it: clicks and keys on teeth, overlapping boxes, read-only
// charts, the view buttons, and a caller that rebuilds the chart from inside its tap.

#include "treatments_fixture.h"

#include "features/treatments/tooth_chart.h"
#include "features/treatments/tooth_glyph.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Drives ToothChart as a user would, through Harness, which lays the chart out in a shown window
// and records every tap and view callback. Clicks go to whatever widget is on top at a window
// point. They therefore test the hit testing of overlapping, turned tooth boxes, not a chosen
// glyph. The cases cover each dentition and view at two widths, read-only charts, view buttons
// that only report, keys and accessibility, and an onTap that calls setOptions while the tap is
// still being handled.
class TestToothChart final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clickOnCentreReportsTooth_data();
    void clickOnCentreReportsTooth();
    void laterPaintedToothWins();
    void readOnlyGivesNoButtons();
    void viewButtonsCallBackEvenForCurrentView();
    void keyboardAndAccessibleName();
    void rebuildFromInsideTap();
};

namespace {

struct Harness
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ToothChart *chart = nullptr;
    QList<int> taps;
    QList<ToothView> views;

    explicit Harness(ToothChartOptions options, int width = 420)
    {
        // A test's own onTap is kept; otherwise taps are recorded. onViewChanged is always
        // replaced by the recorder.
        if (!options.onTap)
            options.onTap = [this](int n) { taps.append(n); };
        options.onViewChanged = [this](ToothView v) { views.append(v); };
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(16, 16, 16, 16);
        chart = new ToothChart(options, window.get());
        column->addWidget(chart);
        column->addStretch(1);
        // The height comes from the layout's height-for-width, so the chart gets what it asks for
        // at this width, plus a small margin.
        window->resize(width, column->totalHeightForWidth(width) + 10);
        window->show();
        // Pending layout and show events are handled before any click is aimed.
        QApplication::processEvents();
    }

    // Clicks where the user would: on whatever widget is on top at that point of the window.
    void clickAt(QPoint inWindow)
    {
        // childAt returns the topmost child at that point. A failed QVERIFY returns from this
        // helper only, and the test is still marked failed.
        QWidget *target = window->childAt(inWindow);
        QVERIFY(target);
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window.get(), inWindow));
    }

    QPoint centreOf(const ToothGlyph *glyph) const
    {
        // box() is in the parent's coordinates, so it is mapped from the parent up to the window.
        return glyph->parentWidget()->mapTo(window.get(), glyph->box().center().toPoint());
    }
};

} // namespace

void TestToothChart::initTestCase()
{
    TreatmentsFixture::setInterface(false, false);
}

void TestToothChart::clickOnCentreReportsTooth_data()
{
    QTest::addColumn<bool>("primary");
    QTest::addColumn<bool>("lateral");
    QTest::addColumn<int>("width");
    for (const bool primary : {false, true})
        for (const bool lateral : {false, true})
            for (const int width : {420, 1200})
                QTest::addRow("%s %s %d",
                              primary ? "primary" : "permanent",
                              lateral ? "lateral" : "occlusal",
                              width)
                    << primary << lateral << width;
}

void TestToothChart::clickOnCentreReportsTooth()
{
    QFETCH(bool, primary);
    QFETCH(bool, lateral);
    QFETCH(int, width);
    Harness h({.dentition = primary ? Dentition::primary : Dentition::permanent,
               .view = lateral ? ToothView::lateral : ToothView::occlusal},
              width);
    const QList<ToothGlyph *> glyphs = h.chart->glyphs();
    // A primary chart has 20 teeth and a permanent one has 32.
    QCOMPARE(glyphs.size(), primary ? 20 : 32);
    QList<int> expected;
    for (ToothGlyph *g : glyphs) {
        expected.append(g->number());
        h.clickAt(h.centreOf(g));
    }
    // Exactly one tap per glyph, in glyph order, shows that each centre hits its own tooth.
    QCOMPARE(h.taps, expected);
}

void TestToothChart::laterPaintedToothWins()
{
    Harness h({.dentition = Dentition::permanent}, 600);
    const QList<ToothGlyph *> glyphs = h.chart->glyphs();
    int checked = 0;
    // Each pair is compared in glyph order, where the later glyph is treated as drawn over the
    // earlier.
    for (int i = 1; i < glyphs.size(); ++i) {
        const QPolygonF earlier = glyphs[i - 1]->outline();
        const QPolygonF later = glyphs[i]->outline();
        // A point both turned boxes cover, on the line between the two centres.
        const QPointF a = glyphs[i - 1]->box().center(), b = glyphs[i]->box().center();
        // Points are sampled from 30% to 70% of the way between the two centres. The first point
        // that lies 2 pixels inside both outlines in all four diagonal directions is clicked.
        for (qreal t = 0.3; t <= 0.7; t += 0.02) {
            const QPointF p = a + t * (b - a);
            const auto deepIn = [&p](const QPolygonF &box) { // clear of the masks' pixel edges
                for (const QPointF d :
                     {QPointF(-2, -2), QPointF(2, -2), QPointF(-2, 2), QPointF(2, 2)})
                    if (!box.containsPoint(p + d, Qt::OddEvenFill))
                        return false;
                return true;
            };
            if (deepIn(earlier) && deepIn(later)) {
                h.taps.clear();
                h.clickAt(glyphs[i]->parentWidget()->mapTo(h.window.get(), p.toPoint()));
                // The click must report only the later tooth, and glyphAt must pick the same
                // glyph.
                QCOMPARE(h.taps, QList<int>{glyphs[i]->number()});
                QCOMPARE(h.chart->glyphAt(
                             h.chart->mapFrom(h.window.get(),
                                              glyphs[i]->parentWidget()->mapTo(h.window.get(),
                                                                               p.toPoint()))),
                         glyphs[i]);
                ++checked;
                break;
            }
        }
    }
    // At least four overlapping neighbour pairs must be found. On failure, the count is shown.
    QVERIFY2(checked >= 4, qPrintable(QString::number(checked))); // turned neighbours do overlap
}

void TestToothChart::readOnlyGivesNoButtons()
{
    Harness h({.dentition = Dentition::permanent, .readOnly = true});
    for (ToothGlyph *g : h.chart->glyphs()) {
        // Read-only glyphs are not tappable, take no focus and are not buttons to accessibility.
        // The clicks below must give no taps.
        QVERIFY(!g->isTappable());
        QCOMPARE(g->focusPolicy(), Qt::NoFocus);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(g);
        QVERIFY(a && a->role() != QAccessible::Button);
        h.clickAt(h.centreOf(g));
    }
    QVERIFY(h.taps.isEmpty());
    // The view buttons still work.
    h.chart->findChild<QAbstractButton *>(u"lateralViewButton"_s)->click();
    QCOMPARE(h.views, QList<ToothView>{ToothView::lateral});
}

void TestToothChart::viewButtonsCallBackEvenForCurrentView()
{
    Harness h({.dentition = Dentition::permanent, .view = ToothView::occlusal});
    auto *occlusal = h.chart->findChild<QAbstractButton *>(u"occlusalViewButton"_s);
    auto *lateral = h.chart->findChild<QAbstractButton *>(u"lateralViewButton"_s);
    QVERIFY(occlusal && lateral);
    QTest::mouseClick(occlusal, Qt::LeftButton);
    QTest::mouseClick(lateral, Qt::LeftButton);
    // Both clicks are reported, including the one for the view already shown.
    QCOMPARE(h.views, (QList<ToothView>{ToothView::occlusal, ToothView::lateral}));
    // The chart changes nothing by itself.
    QCOMPARE(h.chart->options().view, ToothView::occlusal);
    QCOMPARE(lateral->accessibleName(), u"Side view"_s);
}

void TestToothChart::keyboardAndAccessibleName()
{
    Harness h({.dentition = Dentition::permanent, .selected = {u"16"_s}});
    ToothGlyph *tooth = h.chart->findChild<ToothGlyph *>(u"tooth_16"_s);
    QVERIFY(tooth);
    QCOMPARE(tooth->accessibleName(), u"سن 16"_s); // in Arabic in both languages
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(tooth);
    QCOMPARE(a->role(), QAccessible::Button);
    // A tooth selected through the options reads as checked to accessibility.
    QVERIFY(a->state().checked);
    QCOMPARE(a->text(QAccessible::Name), u"سن 16"_s);
    tooth->setFocus();
    // Space and Return each give one tap.
    QTest::keyClick(tooth, Qt::Key_Space);
    QTest::keyClick(tooth, Qt::Key_Return);
    QCOMPARE(h.taps, (QList<int>{16, 16}));
    // Tab goes on from tooth to tooth.
    QTest::keyClick(tooth, Qt::Key_Tab);
    QVERIFY(qobject_cast<ToothGlyph *>(QApplication::focusWidget()));
    QVERIFY(QApplication::focusWidget() != tooth);
}

// The sheet answers a tap by handing the chart a new selection at once, from inside the tap.
void TestToothChart::rebuildFromInsideTap()
{
    ToothChart *chart = nullptr;
    QSet<QString> selected;
    // The callback adds the tapped tooth and hands the chart new options while the tap is still
    // running. chart is captured by reference and set before the first tap.
    Harness h({.dentition = Dentition::primary, .onTap = [&](int n) {
                   selected.insert(QString::number(n));
                   ToothChartOptions next = chart->options();
                   next.selected = selected;
                   next.view = selected.size() > 1 ? ToothView::lateral : ToothView::occlusal;
                   chart->setOptions(next);
               }});
    chart = h.chart;
    h.clickAt(h.centreOf(chart->findChild<ToothGlyph *>(u"tooth_51"_s)));
    QVERIFY(chart->findChild<ToothGlyph *>(u"tooth_51"_s)->isSelected());
    // The second selected tooth switches the view to lateral, so the glyphs are rebuilt.
    h.clickAt(h.centreOf(chart->findChild<ToothGlyph *>(u"tooth_75"_s))); // switches the view
    // Lets any work queued by setOptions run before the chart is checked.
    QApplication::processEvents();
    QCOMPARE(chart->options().view, ToothView::lateral);
    QCOMPARE(chart->glyphs().size(), 20);
    QVERIFY(chart->glyphs().at(chart->glyphs().size() - 1)->isSelected()); // 75 ends the lower row
}

QTEST_MAIN(TestToothChart)
#include "tst_tooth_chart.moc"
