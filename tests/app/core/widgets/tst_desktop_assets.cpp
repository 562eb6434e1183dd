// Pictures of the desktop frames: decoded once, covering photographs decoded off the interface
// thread at an eighth of their size just large enough, and decodes started early.

#include "core/widgets/app_assets.h"
#include "core/widgets/desktop_assets.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDesktopAssets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void coveringDecodesTheSmallestEighthThatCovers_data();
    void coveringDecodesTheSmallestEighthThatCovers();
    void coveringCallsBackOnceDecoded();
    void coveringForgetsAGoneContext();
    void preloadedPictureIsTheDecodedFile();

private:
    QTemporaryDir m_root;
};

void TestDesktopAssets::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY(QDir(m_root.path()).mkpath(u"images"_s));
    // A photograph the size of the sign-in picture, and a logo-like PNG.
    QImage photo(1200, 1600, QImage::Format_RGB32);
    QPainter p(&photo);
    p.fillRect(photo.rect(), Qt::darkGreen);
    p.fillRect(0, 0, 600, 800, Qt::yellow);
    p.end();
    QVERIFY(photo.save(m_root.filePath(u"images/photo.jpg"_s), "JPEG"));
    QImage logo(64, 64, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(m_root.filePath(u"images/logo.png"_s), "PNG"));
    AppAssets::setRoot(m_root.path());
}

void TestDesktopAssets::coveringDecodesTheSmallestEighthThatCovers_data()
{
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("tiny") << QSize(20, 20) << QSize(150, 200);
    QTest::newRow("exactly a half") << QSize(600, 800) << QSize(600, 800);
    QTest::newRow("just over a half") << QSize(601, 700) << QSize(750, 1000);
    QTest::newRow("tall and narrow") << QSize(100, 1100) << QSize(900, 1200);
    QTest::newRow("as large as the file") << QSize(1200, 1600) << QSize(1200, 1600);
    QTest::newRow("larger than the file") << QSize(2400, 900) << QSize(1200, 1600);
}

void TestDesktopAssets::coveringDecodesTheSmallestEighthThatCovers()
{
    QFETCH(QSize, cover);
    QFETCH(QSize, decoded);
    const QString photo = u"assets/images/photo.jpg"_s;
    QObject context;
    bool ready = false;
    QImage picture = DesktopAssets::imageCovering(photo, cover, &context, [&ready] {
        ready = true;
    });
    if (picture.isNull()) {
        QTRY_VERIFY(ready);
        picture = DesktopAssets::imageCovering(photo, cover, &context, {});
    }
    QCOMPARE(picture.size(), decoded);
    // The picture itself, not a blank of the right size: the upper left quarter is yellow.
    const QColor corner = picture.pixelColor(picture.width() / 8, picture.height() / 8);
    QVERIFY2(corner.red() > 200 && corner.green() > 200 && corner.blue() < 80,
             qPrintable(corner.name()));
    QVERIFY(
        DesktopAssets::imageCovering(u"assets/images/missing.jpg"_s, cover, &context, {}).isNull());
}

void TestDesktopAssets::coveringCallsBackOnceDecoded()
{
    const QString photo = u"assets/images/photo.jpg"_s;
    const QSize cover(300, 390); // a quarter: 300 x 400
    int calls = 0;
    QObject context;
    QVERIFY(DesktopAssets::imageCovering(photo, cover, &context, [&calls] { ++calls; }).isNull());
    // Asked again while it decodes: still nothing, and the first caller is still called once.
    QVERIFY(DesktopAssets::imageCovering(photo, cover, &context, {}).isNull());
    QTRY_COMPARE(calls, 1);
    const QImage ready = DesktopAssets::imageCovering(photo, cover, &context, [&calls] { ++calls; });
    QCOMPARE(ready.size(), QSize(300, 400));
    QTest::qWait(20);
    QCOMPARE(calls, 1); // a ready picture calls nobody back
}

void TestDesktopAssets::coveringForgetsAGoneContext()
{
    const QString photo = u"assets/images/photo.jpg"_s;
    const QSize cover(440, 500); // 450 x 600
    int calls = 0;
    auto *context = new QObject;
    QVERIFY(DesktopAssets::imageCovering(photo, cover, context, [&calls] { ++calls; }).isNull());
    delete context;
    // The decode still lands in the cache for the next asker; the gone page is not called.
    QObject next;
    QTRY_COMPARE(DesktopAssets::imageCovering(photo, cover, &next, {}).size(), QSize(450, 600));
    QCOMPARE(calls, 0);
}

void TestDesktopAssets::preloadedPictureIsTheDecodedFile()
{
    DesktopAssets::preload(u"assets/images/logo.png"_s);
    DesktopAssets::preload(u"assets/images/logo.png"_s); // once is enough
    DesktopAssets::preload(u"assets/images/missing.png"_s);
    const QImage picture = DesktopAssets::image(u"assets/images/logo.png"_s);
    QCOMPARE(picture.size(), QSize(64, 64));
    QCOMPARE(picture.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(DesktopAssets::image(u"assets/images/logo.png"_s).cacheKey(), picture.cacheKey());
    QVERIFY(DesktopAssets::image(u"assets/images/missing.png"_s).isNull());
}

QTEST_MAIN(TestDesktopAssets)
#include "tst_desktop_assets.moc"
