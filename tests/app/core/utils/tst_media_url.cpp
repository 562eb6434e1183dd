/*
 * Checks resolveMediaUrl, which turns a stored media path into a full address, using rows of path,
 * API base and expected result. An empty path gives an empty result. Relative and rooted paths are
 * joined to the base's origin with a trailing api segment removed. Addresses on other hosts pass
 * through unchanged. Loopback hosts are moved onto the base's scheme and host, using the base's
 * port when it has one and the path's port otherwise. Schemes other than http and https give an
 * empty result.
 */
#include "core/utils/media_url.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestMediaUrl final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolve_data();
    void resolve();
};

void TestMediaUrl::resolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    // This base ends in an api segment, so in the first rows the segment is dropped and the path
    // goes straight after the host.
    const QString api = u"https://clinic.example.com/api"_s;
    QTest::newRow("empty path") << QString() << api << QString();
    QTest::newRow("relative path")
        << u"storage/a.png"_s << api << u"https://clinic.example.com/storage/a.png"_s;
    QTest::newRow("rooted path") << u"/storage/a.png"_s << api
                                 << u"https://clinic.example.com/storage/a.png"_s;
    QTest::newRow("base ending in /api/")
        << u"storage/a.png"_s << u"https://clinic.example.com/api/"_s
        << u"https://clinic.example.com/storage/a.png"_s;
    // Here "api" appears only in the host and the path ends in v1. Nothing is dropped and the file
    // is appended after v1.
    QTest::newRow("api only at the end")
        << u"a.png"_s << u"https://api.example.com/v1"_s << u"https://api.example.com/v1/a.png"_s;
    QTest::newRow("base with a trailing slash")
        << u"/a.png"_s << u"https://clinic.example.com/"_s << u"https://clinic.example.com/a.png"_s;
    QTest::newRow("another host") << u"https://cdn.example.net/x/a.png?s=1"_s << api
                                  << u"https://cdn.example.net/x/a.png?s=1"_s;
    QTest::newRow("another host over http")
        << u"http://cdn.example.net/a.png"_s << api << u"http://cdn.example.net/a.png"_s;
    // The result takes the base's https scheme and host but keeps port 8000, because the base
    // names no port.
    QTest::newRow("loopback with a port, base without one")
        << u"http://localhost:8000/storage/a.png"_s << api
        << u"https://clinic.example.com:8000/storage/a.png"_s;
    QTest::newRow("loopback with a port, base with one")
        << u"http://127.0.0.1:8000/storage/a.png"_s << u"http://192.168.1.20:9000/api"_s
        << u"http://192.168.1.20:9000/storage/a.png"_s;
    QTest::newRow("loopback without a port, base without one")
        << u"http://127.0.0.1/storage/a.png"_s << api
        << u"https://clinic.example.com/storage/a.png"_s;
    QTest::newRow("loopback without a port, base with one")
        << u"http://localhost/storage/a.png"_s << u"http://192.168.1.20:9000/api"_s
        << u"http://192.168.1.20:9000/storage/a.png"_s;
    // When the host is swapped, the query string is carried over unchanged.
    QTest::newRow("loopback keeps the query")
        << u"http://localhost/a.png?v=2"_s << api << u"https://clinic.example.com/a.png?v=2"_s;
    // Each of these rows, including a file on a network share and a data address, is refused with
    // an empty result.
    QTest::newRow("file address") << u"file:///etc/passwd"_s << api << QString();
    QTest::newRow("file address on a share") << u"file://server/share/a.png"_s << api << QString();
    QTest::newRow("custom scheme") << u"smb://server/a.png"_s << api << QString();
    QTest::newRow("data address") << u"data:image/png;base64,AAAA"_s << api << QString();
}

void TestMediaUrl::resolve()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    // QTEST compares the result with the row's "expected" column.
    QTEST(resolveMediaUrl(path, base), "expected");
}

QTEST_GUILESS_MAIN(TestMediaUrl)
#include "tst_media_url.moc"
