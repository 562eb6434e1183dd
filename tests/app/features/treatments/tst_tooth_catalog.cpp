// Tooth classification, the age rule, the treatment-type colours and the colour maps.

#include "treatments_fixture.h"

#include "features/treatments/tooth_catalog.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TreatmentsFixture::treatment;
using TreatmentsFixture::type;

// Checks ToothCatalog's pure functions against tables of tooth numbers, ages, treatment types and
// treatment lists, with no widgets. Types and treatments are built by the fixture's type and
// treatment helpers, and colours are compared as ARGB values. typeColor is checked for keyword
// matching in English and Arabic, for case, for whole words and for a fallback by type id.
// lastTypeColors and historyColors turn a treatment list into one colour per tooth, by latest date
// or by list order.
class TestToothCatalog final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classification_data();
    void classification();
    void forAge_data();
    void forAge();
    void typeColor_data();
    void typeColor();
    void lastTypeColors();
    void historyColors();
    void assetPath_data();
    void assetPath();
};

void TestToothCatalog::classification_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("upper");
    QTest::addColumn<bool>("front");
    QTest::addColumn<bool>("lowerFront");
    QTest::newRow("11 incisor") << 11 << true << true << false;
    // 15 counts as front, so front here includes premolars, and isMolar is checked as the exact
    // opposite of isFront.
    QTest::newRow("15 premolar is front") << 15 << true << true << false;
    QTest::newRow("16 molar") << 16 << true << false << false;
    QTest::newRow("35 lower premolar") << 35 << false << true << true;
    QTest::newRow("48 lower molar") << 48 << false << false << false;
    // Primary teeth, numbered in quadrants 5 to 8, follow the same upper, front and lower-front
    // rules as permanent teeth.
    QTest::newRow("53 primary canine") << 53 << true << true << false;
    QTest::newRow("64 primary molar") << 64 << true << false << false;
    QTest::newRow("73 lower primary canine") << 73 << false << true << true;
    QTest::newRow("84 lower primary molar") << 84 << false << false << false;
}

void TestToothCatalog::classification()
{
    QFETCH(int, number);
    QFETCH(bool, upper);
    QFETCH(bool, front);
    QFETCH(bool, lowerFront);
    QCOMPARE(ToothCatalog::isUpper(number), upper);
    QCOMPARE(ToothCatalog::isFront(number), front);
    QCOMPARE(ToothCatalog::isMolar(number), !front);
    QCOMPARE(ToothCatalog::isLowerFront(number), lowerFront);
}

void TestToothCatalog::forAge_data()
{
    QTest::addColumn<std::optional<int>>("age");
    QTest::addColumn<bool>("primary");
    // Ages 0 to 13 give the primary dentition and 14 does not. An unknown age is not primary
    // either.
    QTest::newRow("unknown") << std::optional<int>() << false;
    QTest::newRow("0") << std::optional<int>(0) << true;
    QTest::newRow("13") << std::optional<int>(13) << true;
    QTest::newRow("14") << std::optional<int>(14) << false;
}

void TestToothCatalog::forAge()
{
    QFETCH(std::optional<int>, age);
    QFETCH(bool, primary);
    QCOMPARE(ToothCatalog::forAge(age) == Dentition::primary, primary);
}

void TestToothCatalog::typeColor_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("arabic");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QRgb>("color");
    // With no type at all, the colour is the same as for endo.
    QTest::newRow("absent type") << false << QString() << QString() << qint64(0)
                                 << QRgb(0xFFC24545);
    QTest::newRow("Root canal (Endo)")
        << true << u"Root canal (Endo)"_s << u"x"_s << qint64(5) << QRgb(0xFFC24545);
    // Keyword matching ignores case.
    QTest::newRow("upper case ENDO")
        << true << u"ENDO"_s << QString() << qint64(5) << QRgb(0xFFC24545);
    QTest::newRow("Filling") << true << u"Filling"_s << QString() << qint64(1) << QRgb(0xFFE0A526);
    // Both filling and endo appear in the name, and endo wins, so the keywords are tried in a set
    // order.
    QTest::newRow("fill and endo: endo first")
        << true << u"Filling after endo"_s << QString() << qint64(1) << QRgb(0xFFC24545);
    QTest::newRow("Arabic only, filling")
        << true << QString() << u"حشوة تجميلية"_s << qint64(1) << QRgb(0xFFE0A526);
    QTest::newRow("Arabic ortho") << true << QString() << u"تقويم"_s << qint64(1)
                                  << QRgb(0xFF2E7D9E);
    // The Arabic name is searched too, and its extraction keyword outranks the English filling.
    QTest::newRow("Arabic extraction beats filling")
        << true << u"Filling"_s << u"قلع"_s << qint64(1) << QRgb(0xFF7A3E8C);
    QTest::newRow("Implant") << true << u"Implant"_s << QString() << qint64(1) << QRgb(0xFF0F5C45);
    QTest::newRow("Prosthesis") << true << u"Prosthesis"_s << QString() << qint64(1)
                                << QRgb(0xFF8B6914);
    QTest::newRow("Whitening") << true << u"Whitening"_s << QString() << qint64(1)
                               << QRgb(0xFF4C8DDE);
    QTest::newRow("Cleaning") << true << u"Cleaning"_s << QString() << qint64(1)
                              << QRgb(0xFF2E9E5B);
    // Keywords are words: «لب» (pulp) is not the start of «تلبيس» (crown) or «لبني» (primary).
    QTest::newRow("crown «تلبيس» is not pulp")
        << true << u"Crown"_s << u"تلبيس"_s << qint64(3) << QRgb(0xFF2E9E5B);
    QTest::newRow("primary extraction «قلع سن لبني»")
        << true << u"Primary tooth extraction"_s << u"قلع سن لبني"_s << qint64(3)
        << QRgb(0xFF7A3E8C);
    QTest::newRow("Arabic only, «قلع سن لبني»")
        << true << QString() << u"قلع سن لبني"_s << qint64(3) << QRgb(0xFF7A3E8C);
    QTest::newRow("«معالجة لبية» is pulp")
        << true << QString() << u"معالجة لبية"_s << qint64(3) << QRgb(0xFFC24545);
    QTest::newRow("«علاج اللب» is pulp")
        << true << QString() << u"علاج اللب"_s << qint64(3) << QRgb(0xFFC24545);
    QTest::newRow("«الأسنان اللبنية» is not pulp")
        << true << QString() << u"تنظيف الأسنان اللبنية"_s << qint64(3) << QRgb(0xFF2E9E5B);
    QTest::newRow("«للتبييض» after a preposition")
        << true << QString() << u"جلسة للتبييض"_s << qint64(3) << QRgb(0xFF4C8DDE);
    // With no keyword, the colour is picked from the id. Negative ids are accepted and give
    // colours of their own.
    QTest::newRow("no keyword, id 9")
        << true << u"Consultation"_s << u"استشارة"_s << qint64(9) << QRgb(0xFF7A3E8C);
    QTest::newRow("no keyword, id 8")
        << true << u"Consultation"_s << QString() << qint64(8) << QRgb(0xFFC24545);
    QTest::newRow("no keyword, id -1")
        << true << u"Consultation"_s << QString() << qint64(-1) << QRgb(0xFF4C8DDE);
    QTest::newRow("no keyword, id -10")
        << true << u"Consultation"_s << QString() << qint64(-10) << QRgb(0xFF8B6914);
}

void TestToothCatalog::typeColor()
{
    QFETCH(bool, present);
    QFETCH(QString, english);
    QFETCH(QString, arabic);
    QFETCH(qint64, id);
    QFETCH(QRgb, color);
    // The helper takes the id, then the Arabic name, then the English name.
    const std::optional<LookupItem> t = present ? std::optional(type(id, arabic, english))
                                                : std::nullopt;
    QCOMPARE(ToothCatalog::typeColor(t).rgba(), color);
}

void TestToothCatalog::lastTypeColors()
{
    const LookupItem filling = type(1, u"حشوة"_s, u"Filling"_s);
    const LookupItem endo = type(2, u"لب"_s, u"Endo"_s);
    const QRgb fillingColor = 0xFFE0A526, endoColor = 0xFFC24545;
    // Listed newest first: the sort, not the list order, decides.
    const QList<Treatment> list = {treatment(7, u"2026-03-01"_s, endo, {u"16"_s, u"17"_s}),
                                   treatment(9, u"2026-03-01"_s, filling, {u"17"_s}),
                                   treatment(3, u"2026-01-05"_s, filling, {u"16"_s, u"11"_s}),
                                   treatment(1, QString(), endo, {u"11"_s, u"21"_s})};
    const QList<Treatment> before = list;
    const ToothColorMap map = ToothCatalog::lastTypeColors(list);
    QCOMPARE(map.value(u"16"_s).rgba(), endoColor);    // March beats January
    QCOMPARE(map.value(u"17"_s).rgba(), fillingColor); // same date: the higher id
    QCOMPARE(map.value(u"11"_s).rgba(), fillingColor); // any date beats an empty one
    // 21 appears only in the undated treatment, which still gives it a colour.
    QCOMPARE(map.value(u"21"_s).rgba(), endoColor);
    QCOMPARE(map.size(), 4);
    QCOMPARE(list, before);
    // An empty list gives an empty map.
    QVERIFY(ToothCatalog::lastTypeColors({}).isEmpty());
}

void TestToothCatalog::historyColors()
{
    const LookupItem filling = type(1, u"حشوة"_s, u"Filling"_s);
    const LookupItem endo = type(2, u"لب"_s, u"Endo"_s);
    const QList<Treatment> list = {treatment(9, u"2026-05-01"_s, endo, {u"16"_s}),
                                   treatment(3, u"2026-01-05"_s, filling, {u"16"_s, u"26"_s}),
                                   treatment(4, u"2026-02-05"_s, std::nullopt, {u"36"_s})};
    // With no filter every treatment counts. For a tooth that appears more than once, the later
    // entry in the list overwrites the earlier.
    const ToothColorMap all = ToothCatalog::historyColors(list, std::nullopt);
    QCOMPARE(all.value(u"16"_s).rgba(), QRgb(0xFFE0A526)); // list order, not date order
    QCOMPARE(all.value(u"36"_s).rgba(), QRgb(0xFFC24545)); // no type: the first colour
    QCOMPARE(all.size(), 3);
    // With a type id, only treatments of that type count: here endo with id 2. An id that no
    // treatment has gives an empty map.
    const ToothColorMap endoOnly = ToothCatalog::historyColors(list, 2);
    QCOMPARE(endoOnly.keys(), QList<QString>{u"16"_s});
    QCOMPARE(endoOnly.value(u"16"_s).rgba(), QRgb(0xFFC24545));
    QVERIFY(ToothCatalog::historyColors(list, 42).isEmpty());
}

void TestToothCatalog::assetPath_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("lateral");
    QTest::addColumn<QString>("path");
    // Occlusal images sit under "up" and lateral ones under "h", each named by tooth number.
    QTest::newRow("16 occlusal") << 16 << false << u"assets/up/16.png"_s;
    QTest::newRow("38 lateral") << 38 << true << u"assets/h/38.png"_s;
    // Primary teeth reuse permanent images. Quadrants 5 to 8 map to 1 to 4, incisors and canines
    // keep their position (51 to 11, 53 to 13), and both primary molars map to the first permanent
    // molar (54 and 55 to 16, 75 to 36).
    QTest::newRow("51 -> 11") << 51 << false << u"assets/up/11.png"_s;
    QTest::newRow("53 -> 13") << 53 << false << u"assets/up/13.png"_s;
    QTest::newRow("54 -> 16") << 54 << false << u"assets/up/16.png"_s;
    QTest::newRow("55 -> 16") << 55 << true << u"assets/h/16.png"_s;
    QTest::newRow("64 -> 26") << 64 << false << u"assets/up/26.png"_s;
    QTest::newRow("72 -> 32") << 72 << true << u"assets/h/32.png"_s;
    QTest::newRow("75 -> 36") << 75 << true << u"assets/h/36.png"_s;
    QTest::newRow("84 -> 46") << 84 << false << u"assets/up/46.png"_s;
}

void TestToothCatalog::assetPath()
{
    QFETCH(int, number);
    QFETCH(bool, lateral);
    QFETCH(QString, path);
    QCOMPARE(ToothCatalog::assetPath(number, lateral ? ToothView::lateral : ToothView::occlusal),
             path);
}

QTEST_GUILESS_MAIN(TestToothCatalog)
#include "tst_tooth_catalog.moc"
