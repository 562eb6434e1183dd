// The tooth pictures' pixel pipeline on small made-up images, and the shipped pictures
// themselves: what the pipeline needs of them.

#include "core/widgets/app_assets.h"
#include "features/treatments/tooth_catalog.h"
#include "features/treatments/tooth_pixels.h"

#include <QDir>
#include <QImage>
#include <QTest>

using namespace Qt::StringLiterals;

class TestToothPixels final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void removeBackground_data();
    void removeBackground();
    void tint_data();
    void tint();
    void pipelineOrder();
    void preparedAsCached();
    void pictures_data();
    void pictures();
};

namespace {

QImage pixel(QRgb rgb)
{
    QImage image(1, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, rgb);
    return image;
}

QImage picture(int number, bool lateral)
{
    return QImage(
        QStringLiteral(QUILLARA_SOURCE_DIR "/")
        + ToothCatalog::assetPath(number, lateral ? ToothView::lateral : ToothView::occlusal));
}

// Pixels that stay semi-transparent after the background is removed, that lie further than
// `reach` pixels from any fully transparent one: a haze or a dim inside.
int dimInside(const QImage &processed, int reach)
{
    const int w = processed.width(), h = processed.height();
    QList<int> nearClear(w * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qAlpha(processed.pixel(x, y)) == 0)
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int px = x + dx, py = y + dy;
                        if (px >= 0 && py >= 0 && px < w && py < h)
                            nearClear[py * w + px] = 1;
                    }
    int count = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = qAlpha(processed.pixel(x, y));
            count += a > 0 && a < 255 && !nearClear[y * w + x];
        }
    return count;
}

} // namespace

void TestToothPixels::removeBackground_data()
{
    QTest::addColumn<QRgb>("source");
    QTest::addColumn<int>("alpha");
    QTest::newRow("black turns transparent") << QRgb(0xFF000000) << 0;
    QTest::newRow("near black stays transparent") << QRgb(0xFF0A0A0A) << 0;
    QTest::newRow("dark edge fades") << QRgb(0xFF202020) << 56;
    QTest::newRow("grey 99 just opaque") << QRgb(0xFF636363) << 255;
    QTest::newRow("white opaque") << QRgb(0xFFFFFFFF) << 255;
}

void TestToothPixels::removeBackground()
{
    QFETCH(QRgb, source);
    QFETCH(int, alpha);
    const QRgb out = ToothPixels::removeBackground(pixel(source)).pixel(0, 0);
    QCOMPARE(qAlpha(out), alpha);
    QCOMPARE(qRed(out), qRed(source)); // the colour channels pass unchanged
}

void TestToothPixels::tint_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QRgb>("color"); // 0: none
    QTest::addColumn<QRgb>("selectColor");
    QTest::addColumn<QRgb>("source");
    QTest::addColumn<QRgb>("expected"); // 0: not tinted
    // Gold 0xD4AF37 at 0.92 over white: (216, 181, 71); white times that stays that.
    QTest::newRow("selected, nothing given: gold on white")
        << true << QRgb(0) << QRgb(0) << QRgb(0xFFFFFFFF) << qRgb(216, 181, 71);
    QTest::newRow("selected takes its own colour")
        << true << QRgb(0xFFC24545) << QRgb(0) << QRgb(0xFFFFFFFF) << qRgb(199, 84, 84);
    QTest::newRow("selection colour wins")
        << true << QRgb(0xFFC24545) << QRgb(0xFF2E7D9E) << QRgb(0xFFFFFFFF) << qRgb(63, 135, 166);
    // Red at 0.48 over white is (226, 166, 166); grey 200 times that is (177, 130, 130).
    QTest::newRow("unselected grey, red at 0.48")
        << false << QRgb(0xFFC24545) << QRgb(0) << QRgb(0xFFC8C8C8) << qRgb(177, 130, 130);
    QTest::newRow("unselected without colour: plain")
        << false << QRgb(0) << QRgb(0xFF2E7D9E) << QRgb(0xFFC8C8C8) << QRgb(0);
}

void TestToothPixels::tint()
{
    QFETCH(bool, selected);
    QFETCH(QRgb, color);
    QFETCH(QRgb, selectColor);
    QFETCH(QRgb, source);
    QFETCH(QRgb, expected);
    const auto given = [](QRgb c) { return c ? std::optional(QColor::fromRgba(c)) : std::nullopt; };
    const auto tint = ToothPixels::modulateColor(selected, given(color), given(selectColor));
    QCOMPARE(tint.has_value(), expected != 0);
    const QImage out = ToothPixels::process(pixel(source), tint, false)
                           .convertToFormat(QImage::Format_ARGB32);
    const QRgb p = out.pixel(0, 0);
    QCOMPARE(qAlpha(p), 255);
    const QRgb want = expected ? expected : source;
    QVERIFY2(qAbs(qRed(p) - qRed(want)) <= 1 && qAbs(qGreen(p) - qGreen(want)) <= 1
                 && qAbs(qBlue(p) - qBlue(want)) <= 1,
             qPrintable(QColor(p).name() + u" vs "_s + QColor(want).name()));
}

// Background, tint, then the flip: white over black comes out as clear over the tint.
void TestToothPixels::pipelineOrder()
{
    QImage column(1, 2, QImage::Format_RGB32);
    column.setPixel(0, 0, 0xFFFFFFFF);
    column.setPixel(0, 1, 0xFF000000);
    const QImage out = ToothPixels::process(column, QColor(128, 128, 128), true)
                           .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
    QCOMPARE(out.pixel(0, 1), qRgba(128, 128, 128, 255));
    QVERIFY(ToothPixels::process(QImage(), std::nullopt, false).isNull());
}

// Pictures made side by side are those made one at a time: each under its own tint and flip,
// a missing one null; and a scaled picture is the picture scaled.
void TestToothPixels::preparedAsCached()
{
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    ToothPixels::clearCache();
    const QString front = ToothCatalog::assetPath(11, ToothView::occlusal);
    const QString molar = ToothCatalog::assetPath(46, ToothView::lateral);
    const QList<ToothPixels::Wanted> wanted = {{front, std::nullopt, false},
                                               {front, QColor(200, 90, 90), false},
                                               {molar, QColor(90, 90, 200), true},
                                               {molar, QColor(90, 90, 200), true},
                                               {u"assets/up/99.png"_s, std::nullopt, false}};
    ToothPixels::prepare(wanted);
    for (const ToothPixels::Wanted &w : wanted) {
        const QImage one = ToothPixels::process(QImage(AppAssets::path(w.assetName)),
                                                w.tint,
                                                w.flipped);
        QCOMPARE(ToothPixels::cached(w.assetName, w.tint, w.flipped), one);
    }
    QVERIFY(ToothPixels::cached(u"assets/up/99.png"_s, std::nullopt, false).isNull());
    const QImage small = ToothPixels::scaled(wanted[2], QSize(31, 67));
    QCOMPARE(small,
             ToothPixels::cached(molar, wanted[2].tint, true)
                 .scaled(QSize(31, 67), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QCOMPARE(ToothPixels::scaled(wanted[2], QSize(31, 67)), small);
    ToothPixels::clearCache();
}

void TestToothPixels::pictures_data()
{
    QTest::addColumn<int>("number");
    for (int q = 1; q <= 4; ++q)
        for (int p = 1; p <= 8; ++p)
            QTest::addRow("%d", q * 10 + p) << q * 10 + p;
}

void TestToothPixels::pictures()
{
    QFETCH(int, number);
    const bool front = ToothCatalog::isFront(number);
    const QImage up = picture(number, false);
    const QImage side = picture(number, true);
    QVERIFY(!up.isNull() && !side.isNull());
    QCOMPARE(up.width(), up.height());
    // One height for every side picture; front and molar widths in the cells' 10 : 13.
    QCOMPARE(side.height(), 340);
    QCOMPARE(side.width(), front ? 120 : 156);
    for (const QImage &image : {up, side}) {
        for (const QPoint corner : {QPoint(0, 0), QPoint(image.width() - 1, image.height() - 1)})
            QCOMPARE(image.pixel(corner) & 0xFFFFFF, QRgb(0)); // drawn on black
        QCOMPARE(dimInside(ToothPixels::removeBackground(image), 2), 0);
    }
    // The second and third quadrants are the mirror images of the first and fourth.
    const int q = number / 10;
    if (q == 2 || q == 3) {
        const int twin = (q == 2 ? 10 : 40) + number % 10;
        QCOMPARE(up, picture(twin, false).mirrored(true, false));
        QCOMPARE(side, picture(twin, true).mirrored(true, false));
    }
}

QTEST_GUILESS_MAIN(TestToothPixels)
#include "tst_tooth_pixels.moc"
