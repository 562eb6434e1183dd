// The tooth selection sheet: the order of the taps, the history colours without the edited
// treatment, the legend, and what Save and closing hand back.

#include "treatments_fixture.h"

#include "core/widgets/modal_layer.h"
#include "features/treatments/tooth_chart.h"
#include "features/treatments/tooth_glyph.h"
#include "features/treatments/tooth_picker_sheet.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using TreatmentsFixture::treatment;
using TreatmentsFixture::type;

// Covers the sheet's state and helper functions directly, then drives the real sheet through
// `Open`.
class TestToothPicker final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void toggleKeepsTapOrder();
    void selectionColor();
    void legendName();
    void historyLeavesOutEditedTreatment();
    void historyChipAndLegend();
    void chartFitsAboveSave_data();
    void chartFitsAboveSave();
    void savesTapsInOrder();
    void saveWithoutTeethIsEmptyNotNothing();
    void closingGivesNothing_data();
    void closingGivesNothing();
};

namespace {

// The selection colour of type id 2 is expected to be 0xFFC24545 in the tests below.
const LookupItem filling = type(1, u"حشوة"_s, u"Filling"_s);
const LookupItem endo = type(2, u"معالجة لب"_s, u"Endo"_s);

// Treatment 12 has no type, to check that such a treatment still counts in the history.
QList<Treatment> history()
{
    return {treatment(10, u"2026-01-01"_s, filling, {u"16"_s, u"11"_s}),
            treatment(11, u"2026-02-01"_s, endo, {u"16"_s, u"36"_s}), // the one being edited
            treatment(12, u"2026-03-01"_s, std::nullopt, {u"21"_s})};
}

// Opens the permanent sheet on its own shown window. `result` is empty until the coroutine has
// finished; it then holds nullopt when the sheet was closed and a list when Save was pressed.
struct Open
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Outlives this fixture: the sheet may answer after the test has let go of it.
    std::shared_ptr<std::optional<std::optional<QStringList>>> answer
        = std::make_shared<std::optional<std::optional<QStringList>>>();
    // A reference into the shared object, so tests read the answer through the fixture.
    std::optional<std::optional<QStringList>> &result = *answer;
    QCoro::Task<> task;
    ModalDialog *dialog = nullptr;
    ToothPickerSheet *sheet = nullptr;

    // The order matters: the window is shown before the task starts, because the task opens the
    // dialog during the call, and only after that can the dialog and sheet be looked up.
    explicit Open(QStringList selected = {},
                  QList<LookupItem> types = {filling, endo},
                  QSize size = {900, 1000})
    {
        window->resize(size);
        window->show();
        task = run(answer, window.get(), std::move(selected), std::move(types));
        dialog = ModalDialog::topmost(window.get());
        sheet = dialog->findChild<ToothPickerSheet *>();
        QApplication::processEvents();
    }

    // Static, and takes `answer` by value, so the coroutine frame holds its own owner of the
    // answer and the write after `co_await` stays valid. 11 is the treatment that `history()`
    // marks as being edited.
    static QCoro::Task<> run(std::shared_ptr<std::optional<std::optional<QStringList>>> answer,
                             QWidget *window,
                             QStringList selected,
                             QList<LookupItem> types)
    {
        *answer = co_await showToothPicker(window,
                                           Dentition::permanent,
                                           11,
                                           2,
                                           selected,
                                           S(false),
                                           history(),
                                           types);
    }

    // Finds a tooth by its object name, `tooth_` followed by the number, and fails the test if the
    // tooth is not there.
    void tap(int number)
    {
        ToothGlyph *g = sheet->findChild<ToothGlyph *>(u"tooth_"_s + QString::number(number));
        QVERIFY(g);
        g->tap();
    }
};

} // namespace

void TestToothPicker::initTestCase()
{
    TreatmentsFixture::setInterface(false, false);
}

// The taps go 11 on, 21 on, 11 off, 11 on again, so a re-selected tooth moves to the end: 21, 11.
void TestToothPicker::toggleKeepsTapOrder()
{
    ToothPickerState state;
    for (int n : {11, 21, 11, 11})
        state.toggle(n);
    QCOMPARE(state.selection, (QStringList{u"21"_s, u"11"_s}));
}

void TestToothPicker::selectionColor()
{
    const QList<LookupItem> types = {filling, endo};
    QCOMPARE(ToothPicker::selectionColor(types, 2), std::optional(QColor::fromRgba(0xFFC24545)));
    // A type id that is not among the offered types gives no colour, just as no id does.
    QCOMPARE(ToothPicker::selectionColor(types, 99), std::nullopt); // not offered
    QCOMPARE(ToothPicker::selectionColor(types, std::nullopt), std::nullopt);
}

void TestToothPicker::legendName()
{
    QCOMPARE(ToothPicker::legendName(filling, true), u"حشوة"_s);
    QCOMPARE(ToothPicker::legendName(filling, false), u"Filling"_s);
    // When the English name is empty, the Arabic name is used even for English.
    QCOMPARE(ToothPicker::legendName(type(3, u"تبييض"_s, QString()), false), u"تبييض"_s);
}

// With treatment 11 left out, tooth 16 keeps the filling's colour and 36, which only 11 touched,
// has none. Tooth 21 still appears even though its treatment has no type. Passing false gives no
// colours, and nullopt leaves all three treatments.
void TestToothPicker::historyLeavesOutEditedTreatment()
{
    const ToothColorMap colors = ToothPicker::historyColors(ToothPicker::otherTreatments(history(),
                                                                                         11),
                                                            true);
    QCOMPARE(colors.value(u"16"_s).rgba(), QRgb(0xFFE0A526)); // the filling, not the edited endo
    QVERIFY(!colors.contains(u"36"_s));
    QVERIFY(colors.contains(u"21"_s));
    QVERIFY(ToothPicker::historyColors(history(), false).isEmpty());
    QCOMPARE(ToothPicker::otherTreatments(history(), std::nullopt).size(), 3);
}

// The history starts on. Turning it off hides the legend and empties the chart's colours. With no
// types offered, the legend stays hidden.
void TestToothPicker::historyChipAndLegend()
{
    Open o;
    auto *chip = o.sheet->findChild<QAbstractButton *>(u"historyChip"_s);
    QWidget *legend = o.sheet->findChild<QWidget *>(u"toothLegend"_s);
    QVERIFY(chip->isChecked() && legend->isVisible());
    QVERIFY(o.sheet->chart()->options().showColors);
    QCOMPARE(o.sheet->chart()->options().selectColor, std::optional(QColor::fromRgba(0xFFC24545)));
    // The chart's box is 0.64 of the window's height.
    QCOMPARE(o.sheet->findChild<QWidget *>(u"toothChartBox"_s)->height(), 640);
    QTest::mouseClick(chip, Qt::LeftButton);
    QVERIFY(!legend->isVisible());
    QVERIFY(o.sheet->chart()->options().colors.isEmpty());
    QVERIFY(!o.sheet->chart()->options().showColors);

    Open none({}, {});
    QVERIFY(!none.sheet->findChild<QWidget *>(u"toothLegend"_s)->isVisible());
}

void TestToothPicker::chartFitsAboveSave_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("lateral");
    QTest::newRow("1440x900") << QSize(1440, 900) << false;
    QTest::newRow("900x700") << QSize(900, 700) << false;
    QTest::newRow("900x700, side view") << QSize(900, 700) << true;
}

// Every tooth is in sight inside the chart's box, without the wheel, and a click just below the
// lowest one is no Save.
void TestToothPicker::chartFitsAboveSave()
{
    QFETCH(QSize, window);
    QFETCH(bool, lateral);
    // Each row uses its own window size instead of the fixture's 900 × 1000.
    Open o({}, {filling, endo}, window);
    if (lateral)
        o.sheet->chart()->findChild<QAbstractButton *>(u"lateralViewButton"_s)->click();
    QApplication::processEvents();
    const QWidget *box = o.sheet->findChild<QWidget *>(u"toothChartBox"_s);
    const auto *save = o.sheet->findChild<QWidget *>(u"toothPickerSave"_s);
    // The box and Save are both mapped to window coordinates, so they can be compared with the
    // teeth.
    const QRectF room(box->mapTo(o.window.get(), QPoint(0, 0)), box->size());
    const QRectF saveRect(save->mapTo(o.window.get(), QPoint(0, 0)), save->size());
    QVERIFY(QRectF(o.window->rect()).contains(saveRect));
    const QList<ToothGlyph *> teeth = o.sheet->chart()->glyphs();
    // The permanent dentition shows 32 teeth in either view.
    QCOMPARE(teeth.size(), 32);
    const ToothGlyph *lowest = nullptr;
    QRectF lowestBox;
    for (const ToothGlyph *tooth : teeth) {
        // A glyph's box is in its parent's coordinates, so the parent's offset in the window is
        // added.
        const QRectF inWindow = tooth->box().translated(
            QPointF(tooth->parentWidget()->mapTo(o.window.get(), QPoint(0, 0))));
        // A slack of one pixel on each side allows for rounding when mapping.
        QVERIFY2(room.adjusted(-1, -1, 1, 1).contains(inWindow), qPrintable(tooth->objectName()));
        if (!lowest || inWindow.bottom() > lowestBox.bottom()) {
            lowest = tooth;
            lowestBox = inWindow;
        }
    }
    // Four pixels under the lowest tooth, at its centre x, is where a click landing on Save would
    // close the sheet.
    const QPoint below(int(lowestBox.center().x()), int(lowestBox.bottom()) + 4);
    QWidget *target = o.window->childAt(below);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(o.window.get(), below));
    QTest::qWait(50);
    // The click gave no answer and the sheet stays open.
    QVERIFY(!o.result.has_value());
    QVERIFY(o.dialog->isVisible());
}

// Starting from 46, the taps give 46 11, then 46 11 21, then 11 21 (46 off), then 21 (11 off),
// then 21 11. Tooth 38 from the side view is then added at the end.
void TestToothPicker::savesTapsInOrder()
{
    Open o({u"46"_s});
    for (int n : {11, 21, 46, 11, 11})
        o.tap(n);
    o.sheet->findChild<ToothChart *>()->findChild<QAbstractButton *>(u"lateralViewButton"_s)->click();
    QCOMPARE(o.sheet->state().view, ToothView::lateral);
    o.tap(38); // the teeth are tapped on the side view as well
    QTest::mouseClick(o.sheet->findChild<QAbstractButton *>(u"toothPickerSave"_s), Qt::LeftButton);
    // The answer arrives when the coroutine resumes after Save, so the test waits for it instead
    // of checking at once.
    QTRY_VERIFY(o.result.has_value());
    QCOMPARE(o.result->value(), (QStringList{u"21"_s, u"11"_s, u"38"_s}));
}

// Removing the only selected tooth and saving gives a list that is there but empty, which is not
// the same as closing, where no list is given.
void TestToothPicker::saveWithoutTeethIsEmptyNotNothing()
{
    Open o({u"11"_s});
    o.tap(11);
    QTest::mouseClick(o.sheet->findChild<QAbstractButton *>(u"toothPickerSave"_s), Qt::LeftButton);
    QTRY_VERIFY(o.result.has_value());
    QVERIFY(o.result->has_value());
    QVERIFY(o.result->value().isEmpty());
}

void TestToothPicker::closingGivesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click outside") << u"outside"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("the page goes away") << u"gone"_s;
}

// Each way of closing without Save must give an empty inner optional, even after a tooth was
// tapped.
void TestToothPicker::closingGivesNothing()
{
    QFETCH(QString, how);
    Open o({u"11"_s});
    o.tap(21);
    if (how == u"outside")
        QTest::mouseClick(o.dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == u"esc")
        QTest::keyClick(o.sheet->findChild<QAbstractButton *>(u"historyChip"_s), Qt::Key_Escape);
    else
        o.window.reset();
    QTRY_VERIFY(o.result.has_value());
    QVERIFY(!o.result->has_value());
}

QTEST_MAIN(TestToothPicker)
#include "tst_tooth_picker.moc"
