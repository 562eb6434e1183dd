// Renders the tooth chart (both views, both dentitions, colours and a selection) on a card in
// both languages and themes, wide and narrow, to <build>/screenshots/treatments. It checks only
// that each picture was written; what it shows is for the eye.

#include "treatments_fixture.h"

#include "core/l10n/app_strings.h"
#include "core/widgets/soft_card.h"
#include "features/treatments/tooth_chart.h"

#include <QDir>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class TestToothGallery final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chart_data();
    void chart();
};

namespace {

QString shotDir()
{
    const QString dir = QStringLiteral(QUILLARA_BINARY_DIR "/screenshots/treatments");
    QDir().mkpath(dir);
    return dir;
}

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

} // namespace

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
    TreatmentsFixture::setInterface(arabic, dark);
    const S s(arabic);
    const Dentition d = dentition == 0 ? Dentition::permanent : Dentition::primary;

    QWidget window;
    window.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    window.setAutoFillBackground(true);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    auto *card = new SoftCard(&window);
    column->addWidget(card);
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
    window.resize(width, 400);
    window.resize(width, column->totalHeightForWidth(width) + 8);
    window.show();
    QApplication::processEvents();
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(window.grab().save(shotDir() + u'/' + name + u".png"_s));
}

QTEST_MAIN(TestToothGallery)
#include "tst_tooth_gallery.moc"
