// Pictures named by the server: fetched without the session's headers, only over http(s),
// scaled down off the interface thread, and a null picture for every failure.

#include "core/widgets/media_picture.h"
#include "loopback_http_server.h"

#include <QBuffer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Encodes a solid image of the given size as PNG bytes, so the server serves a real picture whose
// dimensions the scaling checks can predict.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds whether the callback ran and what it gave; a null image with called set is how a failure
// is told apart from no answer at all.
struct Outcome
{
    bool called = false;
    QImage image;
};

// Loads through a loader of the test's own and waits for the answer.
Outcome load(MediaPictures &loader, const QString &url, QSize size, QObject *context)
{
    // The callback keeps its own share of the outcome, so a late answer after the wait has given
    // up writes into live memory rather than a gone stack frame.
    auto outcome = std::make_shared<Outcome>();
    loader.load(url, size, context, [outcome](const QImage &image) {
        outcome->called = true;
        outcome->image = image;
    });
    // Polls for at most 250 rounds of 20 ms, about five seconds, letting the event loop run so the
    // reply and the decode can finish.
    for (int i = 0; i < 250 && !outcome->called; ++i)
        QTest::qWait(20);
    return *outcome;
}

} // namespace

class TestMediaPicture final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fetchesWithoutSessionHeadersAndScalesDown();
    void failures_data();
    void failures();
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
    void goneContextIsNotCalled();
};

void TestMediaPicture::fetchesWithoutSessionHeadersAndScalesDown()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.on("GET", u"/media/a.png"_s, ScriptedReply::raw(200, png({800, 400}), "image/png"));
    MediaPictures loader;
    QObject context;
    const QString url = server.baseUrl() + u"/media/a.png"_s;
    const Outcome first = load(loader, url, {100, 100}, &context);
    QVERIFY(first.called);
    // Covering the box: the short side at the box's size, the aspect kept.
    QCOMPARE(first.image.size(), QSize(200, 100));
    QCOMPARE(server.requestCount(), 1);
    const RecordedRequest request = server.lastRequest();
    QVERIFY(!request.hasHeader("authorization"));
    QVERIFY(!request.hasHeader("x-clinic-id"));
    QVERIFY(!request.hasHeader("cookie"));

    // Decoded once: the second ask is answered from memory.
    const Outcome again = load(loader, url, {100, 100}, &context);
    QCOMPARE(again.image.size(), QSize(200, 100));
    QCOMPARE(server.requestCount(), 1);
}

void TestMediaPicture::failures_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::newRow("not found") << ScriptedReply::json(404, QJsonObject{});
    QTest::newRow("not a picture") << ScriptedReply::raw(200, "<html>hello</html>", "text/html");
    QTest::newRow("dropped") << ScriptedReply::hangUp();
    // A body 1024 bytes over the loader's limit, so it is refused by size whatever it holds.
    QTest::newRow("too large") << ScriptedReply::raw(200,
                                                     QByteArray(MediaPictures::maxDownloadBytes
                                                                    + 1024,
                                                                'x'),
                                                     "image/png");
}

void TestMediaPicture::failures()
{
    QFETCH(ScriptedReply, reply);
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.on("GET", u"/media/x.png"_s, reply);
    MediaPictures loader;
    QObject context;
    const Outcome outcome = load(loader, server.baseUrl() + u"/media/x.png"_s, {64, 64}, &context);
    QVERIFY(outcome.called);
    QVERIFY(outcome.image.isNull());
}

void TestMediaPicture::onlyWebAddressesAreFetched_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << u"file:///etc/hosts"_s;
    QTest::newRow("custom scheme") << u"myapp://picture"_s;
    QTest::newRow("no scheme") << u"media/a.png"_s;
    QTest::newRow("empty") << QString();
}

void TestMediaPicture::onlyWebAddressesAreFetched()
{
    QFETCH(QString, url);
    // Each of these addresses is refused both by the static check and by load, which still
    // answers, with a null picture, without any server.
    QVERIFY(!MediaPictures::isFetchable(url));
    MediaPictures loader;
    QObject context;
    const Outcome outcome = load(loader, url, {64, 64}, &context);
    QVERIFY(outcome.called);
    QVERIFY(outcome.image.isNull());
}

void TestMediaPicture::goneContextIsNotCalled()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    // The reply is held back 100 ms, so the context is already gone when the picture arrives.
    server.on("GET",
              u"/media/a.png"_s,
              ScriptedReply::raw(200, png({50, 50}), "image/png")
                  .after(std::chrono::milliseconds(100)));
    MediaPictures loader;
    bool called = false;
    {
        QObject context;
        loader.load(server.baseUrl() + u"/media/a.png"_s, {50, 50}, &context, [&](const QImage &) {
            called = true;
        });
    }
    // Waiting for the request shows the fetch was started; the 300 ms wait outlasts the delay, and
    // waitForDecodes lets any decode finish before the flag is read.
    QVERIFY(server.waitForRequests(1));
    QTest::qWait(300);
    loader.waitForDecodes();
    QVERIFY(!called);
}

QTEST_MAIN(TestMediaPicture)
#include "tst_media_picture.moc"
