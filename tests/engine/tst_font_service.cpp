/*
 * Registers the fonts bundled under the source tree's assets folder once for the whole run. It
 * then checks that Qt matches each bundled family at the asked weight and slant, sets an Arabic
 * sentence wholly in Cairo with real glyphs, and finds icon glyphs by code point in both weights
 * of the icon family. It also checks that registering a second time adds no family.
 */
#include "engine/font_service.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

using namespace Qt::StringLiterals;

class TstFontService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bundledFamiliesAndStyles_data();
    void bundledFamiliesAndStyles();
    void arabicTextIsSetInCairo();
    void iconGlyphsByCodePoint_data();
    void iconGlyphsByCodePoint();
    void registeringAgainAddsNothing();

private:
    // Built at compile time from the source folder, so the tests read the fonts from the source
    // tree rather than from an installed copy.
    QString m_assets = QStringLiteral(QUILLARA_SOURCE_DIR "/assets");
};

void TstFontService::initTestCase()
{
    // Must run before every other test: the QFont matching below finds the families only once they
    // are registered. The message lists what was registered when Cairo is missing.
    const QStringList families = FontService::registerBundledFonts(m_assets);
    QVERIFY2(families.contains(u"Cairo"_s), qPrintable(families.join(u", ")));
}

void TstFontService::bundledFamiliesAndStyles_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");

    // Weights 600 to 800 and the Cormorant italics each need their own bundled style; a
    // synthesized or fallback match would report a different weight, slant or family.
    QTest::newRow("Cairo regular") << u"Cairo"_s << 400 << false;
    QTest::newRow("Cairo 600") << u"Cairo"_s << 600 << false;
    QTest::newRow("Cairo 700") << u"Cairo"_s << 700 << false;
    QTest::newRow("Cairo 800") << u"Cairo"_s << 800 << false;
    QTest::newRow("Poppins 700") << u"Poppins"_s << 700 << false;
    QTest::newRow("Cormorant italic") << u"Cormorant Garamond"_s << 400 << true;
    QTest::newRow("Cormorant 600 italic") << u"Cormorant Garamond"_s << 600 << true;
}

void TstFontService::bundledFamiliesAndStyles()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(bool, italic);

    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    // QFontInfo describes the font actually matched, not the one asked for, so a substitution
    // shows up in these comparisons.
    const QFontInfo info(font);
    QCOMPARE(info.family(), family);
    QCOMPARE(int(info.weight()), weight);
    QCOMPARE(info.italic(), italic);
}

void TstFontService::arabicTextIsSetInCairo()
{
    QFont font(u"Cairo"_s);
    font.setPixelSize(20);
    // The text is laid out as a single line, and its glyph runs are read back afterwards.
    QTextLayout layout(u"مرحبا بكم في العيادة"_s, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    QVERIFY(!runs.isEmpty());
    // A letter Cairo lacks would be set in a fallback font as a separate run, so every run must
    // report Cairo.
    for (const QGlyphRun &run : runs) {
        QCOMPARE(run.rawFont().familyName(), u"Cairo"_s);
        // Every letter found a glyph of its own (no missing-glyph boxes).
        for (quint32 glyph : run.glyphIndexes())
            QVERIFY(glyph != 0);
    }
}

void TstFontService::iconGlyphsByCodePoint_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("weight");
    QTest::addColumn<uint>("codePoint");

    // The rows tell the solid and regular styles of one family apart only by weight, 900 and 400.
    const QString awesome = u"Font Awesome 7 Free"_s;
    QTest::newRow("pie chart, solid") << awesome << 900 << 0xF200u;
    QTest::newRow("gear, solid") << awesome << 900 << 0xF013u;
    QTest::newRow("headset, solid") << awesome << 900 << 0xF590u;
    QTest::newRow("sign-out, solid") << awesome << 900 << 0xF2F5u;
    QTest::newRow("hospital, regular") << awesome << 400 << 0xF0F8u;
    QTest::newRow("user, regular") << awesome << 400 << 0xF007u;
    QTest::newRow("bell, regular") << awesome << 400 << 0xF0F3u;
}

void TstFontService::iconGlyphsByCodePoint()
{
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(uint, codePoint);

    QFont font(family);
    font.setWeight(QFont::Weight(weight));
    font.setPixelSize(18);
    // QRawFont::fromFont gives the font file actually chosen, so both its family and its weight
    // must match the row.
    const QRawFont raw = QRawFont::fromFont(font);
    QCOMPARE(raw.familyName(), family);
    QCOMPARE(int(raw.weight()), weight);
    QVERIFY(raw.supportsCharacter(char32_t(codePoint)));
}

void TstFontService::registeringAgainAddsNothing()
{
    // The family count taken before registering again must be unchanged after it.
    const int before = QFontDatabase::families().size();
    const QStringList again = FontService::registerBundledFonts(m_assets);
    QVERIFY(again.contains(u"Cairo"_s));
    QCOMPARE(QFontDatabase::families().size(), before);
    // Cairo appears once in the service's own list as well, so a repeated registration leaves no
    // duplicate.
    QCOMPARE(FontService::bundledFamilies().count(u"Cairo"_s), 1);
}

QTEST_MAIN(TstFontService)
#include "tst_font_service.moc"
