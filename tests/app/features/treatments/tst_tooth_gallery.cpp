// Renders the tooth chart (both views, both dentitions, colours and a selection) on a card in
// both languages and themes, wide and narrow, to <build>/screenshots/treatments. It checks only
// that each picture was written; what it shows is for the eye.

#include "treatments_fixture.h"

#include "core/l10n/app_strings.h"
#include "core/widgets/app_field.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/soft_card.h"
#include "features/treatments/canal_length_dialog.h"
#include "features/treatments/tooth_chart.h"
#include "features/treatments/tooth_picker_sheet.h"

#include <QAbstractButton>

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

// Each row builds one window, shows it and saves one picture; only the saving is verified.
class TestToothGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chart_data();
    void chart();
    void dialogs_data();
    void dialogs();
};

namespace {

// Four treatments of different types on different teeth, which `lastTypeColors` turns into the
// colour map the chart shows. Primary teeth get their own numbers (54, 74, 84, 65, 71, 81), so
// both dentitions have coloured teeth.
ToothColorMap demoColors(Dentition dentition)
{
    using TreatmentsFixture::treatment;
    using TreatmentsFixture::type;
    const bool adult = dentition == Dentition::permanent;
    const QList<Treatment> history = {
        treatment(1,
                  u"2026-01-10"_s,
                  type(1, u"حشوة"_s, u"Filling"_s),
                  adult ? QStringList{u"16"_s, u"36"_s, u"25"_s} : QStringList{u"54"_s, u"74"_s}),
        treatment(2,
                  u"2026-02-02"_s,
                  type(2, u"معالجة لب"_s, u"Root canal (Endo)"_s),
                  adult ? QStringList{u"46"_s, u"11"_s} : QStringList{u"84"_s}),
        treatment(3,
                  u"2026-03-15"_s,
                  type(3, u"قلع"_s, u"Extraction"_s),
                  adult ? QStringList{u"48"_s, u"28"_s} : QStringList{u"65"_s}),
        treatment(4,
                  u"2026-04-01"_s,
                  type(4, u"تنظيف"_s, u"Cleaning"_s),
                  adult ? QStringList{u"31"_s, u"32"_s, u"41"_s, u"42"_s}
                        : QStringList{u"71"_s, u"81"_s}),
    };
    return ToothCatalog::lastTypeColors(history);
}

// The arguments are taken by value because a coroutine copies its parameters into its frame, so
// they stay valid after the caller's locals are gone.
QCoro::Task<> openCanalDialog(QWidget *window, QString value, S strings)
{
    co_await showCanalLengthDialog(window, value, strings, u"16"_s);
}

// Opens the permanent sheet with 21 and 14 already selected, so the picture shows a selection next
// to the history colours.
QCoro::Task<> openPicker(QWidget *window,
                         QList<Treatment> history,
                         QList<LookupItem> types,
                         S strings)
{
    const QStringList selected = {u"21"_s, u"14"_s};
    co_await showToothPicker(window,
                             Dentition::permanent,
                             std::nullopt,
                             2,
                             selected,
                             strings,
                             history,
                             types);
}

} // namespace

// Builds 2 × 2 × 2 × 2 × 2 = 32 rows. Each row's name lists its options, and widths above 960
// count as wide.
void TestToothGallery::chart_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("dentition");
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (const int view : {0, 1})
        for (const int dentition : {0, 1})
            for (const bool arabic : {true, false})
                for (const bool dark : {false, true})
                    for (const int width : {1280, 420}) {
                        const QString name = (view == 0 ? u"occlusal"_s : u"lateral"_s)
                                             + (dentition == 0 ? u"-permanent"_s : u"-primary"_s)
                                             + (arabic ? u"-ar"_s : u"-en"_s)
                                             + (dark ? u"-dark"_s : u"-light"_s)
                                             + (width > 960 ? u"-wide"_s : u"-narrow"_s);
                        QTest::newRow(qPrintable(name))
                            << view << dentition << arabic << dark << width;
                    }
}

void TestToothGallery::chart()
{
    QFETCH(int, view);
    QFETCH(int, dentition);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    // Language and theme are set before any widget is built, so the widgets pick them up when they
    // are created.
    TreatmentsFixture::setInterface(arabic, dark);
    const S s(arabic);
    const Dentition d = dentition == 0 ? Dentition::permanent : Dentition::primary;

    QWidget window;
    // The direction follows the language, so Arabic rows are laid out right to left.
    window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    auto *card = new SoftCard(&window);
    column->addWidget(card);
    // The tap handler does nothing; the picture only needs the chart's look, with selection and
    // colours turned on.
    auto *chart = new ToothChart({.dentition = d,
                                  .view = view == 0 ? ToothView::occlusal : ToothView::lateral,
                                  .selected = d == Dentition::permanent
                                                  ? QSet<QString>{u"14"_s, u"21"_s, u"46"_s}
                                                  : QSet<QString>{u"52"_s, u"75"_s},
                                  .colors = demoColors(d),
                                  .showColors = true,
                                  .onTap = [](int) {},
                                  .selectColor = std::nullopt,
                                  .title = s(d == Dentition::primary ? u"primaryTeeth"
                                                                     : u"permanentTeeth")},
                                 card);
    card->contentLayout()->addWidget(chart);
    column->addStretch(1);
    // The first resize fixes the width; the height the layout needs for that width is then
    // measured, and 8 is added below the card.
    window.resize(width, 400);
    window.resize(width, column->totalHeightForWidth(width) + 8);
    window.show();
    // Processes pending events so layout and painting finish before the window is grabbed.
    QApplication::processEvents();
    QVERIFY(TestUi::saveRowShot(&window, u"treatments"_s));
}

// Keeps 36 rows. Plain canal runs only wide; canal-error runs at both widths; the two fixed-size
// picker states run once per language and theme, under the wide width.
void TestToothGallery::dialogs_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("arabic");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    for (const QString &state : {u"canal"_s,
                                 u"canal-error"_s,
                                 u"picker-history"_s,
                                 u"picker-plain"_s,
                                 u"picker-1440x900"_s,
                                 u"picker-900x700"_s})
        for (const bool arabic : {true, false})
            for (const bool dark : {false, true})
                for (const int width : {1100, 420}) {
                    // Of the canal states, only the error one gets a narrow picture.
                    if (state.startsWith(u"canal") && width < 960 && state != u"canal-error")
                        continue;
                    if (state.contains(u'x') && width < 960)
                        continue; // sized by the state
                    const QString name = state + (arabic ? u"-ar"_s : u"-en"_s)
                                         + (dark ? u"-dark"_s : u"-light"_s)
                                         + (width > 960 ? u"-wide"_s : u"-narrow"_s);
                    QTest::newRow(qPrintable(name)) << state << arabic << dark << width;
                }
}

// The canal length dialog of a molar with extra canals (and its error line), and the tooth
// selection sheet with the treatment history on and off.
void TestToothGallery::dialogs()
{
    QFETCH(QString, state);
    QFETCH(bool, arabic);
    QFETCH(bool, dark);
    QFETCH(int, width);
    TreatmentsFixture::setInterface(arabic, dark);
    const S s(arabic);
    // Held on the heap, so the window outlives the dialog's closing at the end of the test.
    auto window = std::make_unique<QWidget>();
    window->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    window->setAutoFillBackground(true);
    // The two sized states ignore the row width and use their own window size.
    if (state == u"picker-1440x900")
        window->resize(1440, 900);
    else if (state == u"picker-900x700")
        window->resize(900, 700);
    else
        window->resize(width, 900);
    window->show();
    using TreatmentsFixture::treatment;
    using TreatmentsFixture::type;
    // Kept in scope until the end of the test, after the dialog has been closed.
    QCoro::Task<> task;
    if (state.startsWith(u"canal")) {
        // Three stored canals: two plain ones and one extra canal (code X1, named MB3) whose
        // length uses a decimal comma.
        const QString stored = u"[{\"code\":\"MB1\",\"name\":\"\",\"length\":\"21.5\"},"
                               "{\"code\":\"P\",\"name\":\"\",\"length\":\"22\"},"
                               "{\"code\":\"X1\",\"name\":\"MB3\",\"length\":\"19,5\"}]"_s;
        task = openCanalDialog(window.get(), stored, s);
    } else {
        const LookupItem filling = type(1, u"حشوة"_s, u"Filling"_s);
        const LookupItem endo = type(2, u"معالجة لب"_s, u"Root canal (Endo)"_s);
        const LookupItem extraction = type(3, u"قلع"_s, u"Extraction"_s);
        const QList<Treatment> history
            = {treatment(1, u"2026-01-10"_s, filling, {u"16"_s, u"36"_s, u"25"_s}),
               treatment(2, u"2026-02-02"_s, endo, {u"46"_s, u"11"_s}),
               treatment(3, u"2026-03-15"_s, extraction, {u"48"_s})};
        task = openPicker(window.get(), history, {filling, endo, extraction}, s);
    }
    // The coroutine ran up to its first suspension inside the call above, so the dialog already
    // exists and can be found at once.
    ModalDialog *dialog = ModalDialog::topmost(window.get());
    QVERIFY(dialog);
    // Adds a canal, fills in only its length and presses Save, so the dialog shows its error line
    // in the picture.
    if (state == u"canal-error") {
        dialog->findChild<QAbstractButton *>(u"addCanal"_s)->click();
        QWidget *row = dialog->findChild<QWidget *>(u"canalRow_X2"_s);
        row->findChild<AppField *>(u"canalLength"_s)->setText(u"18"_s);
        dialog->findChild<QAbstractButton *>(u"canalSave"_s)->click();
    } else if (state == u"picker-plain") {
        // Turns the history off, so the plain sheet has no colours or legend.
        dialog->findChild<QAbstractButton *>(u"historyChip"_s)->click();
    }
    QApplication::processEvents();
    QTest::qWait(250); // the view buttons' colour
    QVERIFY(TestUi::saveRowShot(window.get(), u"treatments"_s));
    // Rejecting the dialog lets the coroutine finish before the window is destroyed.
    dialog->done(ModalDialog::Rejected);
    QApplication::processEvents();
}

QTEST_MAIN(TestToothGallery)
#include "tst_tooth_gallery.moc"
