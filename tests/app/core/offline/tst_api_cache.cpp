/*
 * Tests the on-disk API cache. Keys join a clinic number, a path and a sorted query, and each key
 * maps to a JSON file holding the key and then the data. Writes run off the calling thread, and a
 * read of the same key waits for them. The helpers block on the cache's coroutines and read or
 * damage the files directly. Every test roots the cache in a QTemporaryDir, so files never outlive
 * the test.
 */
#include "core/api/api_exception.h"
#include "core/offline/api_cache.h"

#include "net_test_helpers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the read finishes and returns what it produced; std::nullopt means no usable entry.
// The lambda takes its arguments by value and captures nothing, because a coroutine keeps its
// parameters but a capture would not outlive the suspended frame.
std::optional<QJsonValue> readNow(ApiCache &cache, const QString &key)
{
    std::optional<QJsonValue> result;
    auto run = [](ApiCache *c, QString k, std::optional<QJsonValue> *out) -> QCoro::Task<void> {
        *out = co_await c->read(std::move(k));
    };
    // waitFor runs an event loop until the task completes, so the read's continuation can run
    // while the test waits.
    QCoro::waitFor(run(&cache, key, &result));
    return result;
}

void writeNow(ApiCache &cache, const QString &key, const QJsonValue &data)
{
    QCoro::waitFor(cache.write(key, data));
}

// Reads the entry's file straight from disk; an entry that cannot be opened gives an empty array
// rather than a failure.
QByteArray fileOf(const ApiCache &cache, const QString &key)
{
    QFile file(cache.folder() + u'/' + ApiCache::fileName(key));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces an entry's bytes to simulate damage. A failed QVERIFY here only returns from this
// helper, but QTest still records the test as failed.
void overwrite(const ApiCache &cache, const QString &key, const QByteArray &content)
{
    QFile file(cache.folder() + u'/' + ApiCache::fileName(key));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

} // namespace

class TestApiCache final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void key_data();
    void key();
    void fileName_data();
    void fileName();
    void longKeysShareThePrefixButNotTheName();
    void roundTripKeepsKeyBeforeData();
    void unreadableEntriesReadAsNothing_data();
    void unreadableEntriesReadAsNothing();
    void repliesAreStoredAsReceived_data();
    void repliesAreStoredAsReceived();
    void aReadWaitsForTheWriteOfItsKey();
    void clearLeavesAnEmptyFolder();
    void missingDocumentsFolderFailsTheOperation();
};

// The clinic number comes first and is 0 when there is none. The query entries follow the path
// after '?', sorted, and the '?' stays even when there are no entries.
void TestApiCache::key_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ApiQuery>("query");
    QTest::addColumn<std::optional<qint64>>("clinic");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sorted entries")
        << u"/patients"_s << ApiQuery{{u"sort"_s, u"name"_s}, {u"per_page"_s, u"50"_s}}
        << std::optional<qint64>(7) << u"7|/patients?per_page=50&sort=name"_s;
    QTest::newRow("no query, no clinic") << u"/lookups/settings"_s << ApiQuery{}
                                         << std::optional<qint64>() << u"0|/lookups/settings?"_s;
    // Sorting is by code value, so "Z" (uppercase) comes before "from" and "to".
    QTest::newRow("entries sorted by code values, not by name")
        << u"/analytics"_s
        << ApiQuery{{u"to"_s, u"2026-02-01"_s}, {u"from"_s, u"2026-01-01"_s}, {u"Z"_s, u"1"_s}}
        << std::optional<qint64>(12) << u"12|/analytics?Z=1&from=2026-01-01&to=2026-02-01"_s;
}

void TestApiCache::key()
{
    QFETCH(QString, path);
    QFETCH(ApiQuery, query);
    QFETCH(std::optional<qint64>, clinic);
    QFETCH(QString, expected);
    QCOMPARE(ApiCache::key(path, query, clinic), expected);
}

void TestApiCache::fileName_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The hash is part of the file format: a change would orphan every cache file on disk.
    QTest::newRow("settings") << u"0|/lookups/settings?"_s
                              << u"MHwvbG9va3Vwcy9zZXR0aW5ncz8_8ec1cfdc.json"_s;
    // The expected names are pinned literally, so any change to how names are built fails here
    // before old files become unreachable.
    QTest::newRow("patients") << u"7|/patients?per_page=50&sort=name"_s
                              << u"N3wvcGF0aWVudHM_cGVyX3BhZ2U9NTAmc29ydD1uYW1l_b542d103.json"_s;
}

void TestApiCache::fileName()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(ApiCache::fileName(key), expected);
}

// With 60 repeated characters the readable part of the name is cut to 80 characters, so two keys
// that differ only at the end share that prefix. The segment after the last underscore still tells
// them apart.
void TestApiCache::longKeysShareThePrefixButNotTheName()
{
    const QString common = u"3|/patients?search="_s + QString(60, u'a');
    const QString first = ApiCache::fileName(QString(common + u"1"_s));
    const QString second = ApiCache::fileName(QString(common + u"2"_s));
    QCOMPARE(first.section(u'_', 0, -2).size(), 80);
    QCOMPARE(first.left(80), second.left(80));
    QVERIFY(first != second);
}

// init reports its failure as an optional error, so an empty result means success. The cache
// folder is "api_cache" inside the documents folder given to the constructor.
void TestApiCache::roundTripKeepsKeyBeforeData()
{
    QTemporaryDir documents;
    ApiCache cache(documents.path());
    QVERIFY(!awaitVoid(cache.init()));
    QCOMPARE(cache.folder(), documents.path() + u"/api_cache"_s);

    const QString key = u"7|/patients?"_s;
    const QJsonValue data = QJsonArray{QJsonObject{{u"id"_s, 1}, {u"name"_s, u"ليلى"_s}}};
    writeNow(cache, key, data);
    // The file must start with the key member and then data, in that order, so an entry can be
    // matched to its key by its first bytes.
    QVERIFY(fileOf(cache, key).startsWith(R"({"key":"7|/patients?","data":[)"));
    QCOMPARE(readNow(cache, key), std::optional<QJsonValue>(data));

    // A second write to the same key replaces the entry, and a key never written reads as nothing.
    writeNow(cache, key, QJsonValue(42));
    QCOMPARE(readNow(cache, key), std::optional<QJsonValue>(QJsonValue(42)));
    QVERIFY(!readNow(cache, u"7|/appointments?"_s));
}

// Each row is written over a valid entry for key "1|/x?". "another key under the same name" stores
// a different key, so the key inside the file is compared with the one asked for.
void TestApiCache::unreadableEntriesReadAsNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("damaged JSON") << QByteArray(R"({"key":"1|/x?","data":[1,)");
    QTest::newRow("not an object") << QByteArray("[1,2]");
    QTest::newRow("another key under the same name") << QByteArray(R"({"key":"2|/x?","data":5})");
    QTest::newRow("no data") << QByteArray(R"({"key":"1|/x?"})");
}

// After any damage, a read gives nothing instead of failing, and the next write puts a readable
// entry back.
void TestApiCache::unreadableEntriesReadAsNothing()
{
    QFETCH(QByteArray, content);
    QTemporaryDir documents;
    ApiCache cache(documents.path());
    const QString key = u"1|/x?"_s;
    writeNow(cache, key, QJsonValue(1));
    overwrite(cache, key, content);

    QVERIFY(!readNow(cache, key));
    writeNow(cache, key, QJsonValue(2));
    QCOMPARE(readNow(cache, key), std::optional<QJsonValue>(QJsonValue(2)));
}

// body is the raw reply text and received is what the client parsed from it. stored is the exact
// text expected after "data": in the file.
void TestApiCache::repliesAreStoredAsReceived_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QJsonValue>("received");
    QTest::addColumn<QByteArray>("stored");
    // Only the text of the data member is kept, with its own spacing. The braces and quotes inside
    // strings and in other members must not confuse where that member ends.
    QTest::newRow("data beside other members")
        << QByteArray(R"( { "meta": {"x": "}"}, "data" : [1, {"a":"b\"]"}] , "n": 2 } )")
        << QJsonValue(QJsonArray{1, QJsonObject{{u"a"_s, u"b\"]"_s}}})
        << QByteArray(R"([1, {"a":"b\"]"}])");
    QTest::newRow("an object without data")
        << QByteArray(R"({"id": 5})") << QJsonValue(QJsonObject{{u"id"_s, 5}})
        << QByteArray(R"({"id": 5})");
    // Without a data member the whole body is stored, here with its trailing newline trimmed. An
    // empty body is stored as null.
    QTest::newRow("a list") << QByteArray("[1, 2]\n") << QJsonValue(QJsonArray{1, 2})
                            << QByteArray("[1, 2]");
    QTest::newRow("a number") << QByteArray("42") << QJsonValue(42) << QByteArray("42");
    QTest::newRow("an empty body")
        << QByteArray() << QJsonValue(QJsonValue::Null) << QByteArray("null");
    // What the text alone cannot settle is written out from what the client read.
    QTest::newRow("data written with an escape")
        << QByteArray(R"({"d\u0061ta": [3]})") << QJsonValue(QJsonArray{3}) << QByteArray("[3]");
    // A body that does not parse is kept as the JSON string the client built from it.
    QTest::newRow("text that is no JSON")
        << QByteArray("<html>") << QJsonValue(u"<html>"_s) << QByteArray(R"("<html>")");
}

void TestApiCache::repliesAreStoredAsReceived()
{
    QFETCH(QByteArray, body);
    QFETCH(QJsonValue, received);
    QFETCH(QByteArray, stored);
    QTemporaryDir documents;
    ApiCache cache(documents.path());
    const QString key = u"3|/patients?"_s;
    // writeReply is not awaited; the read on the next line must still see the new entry.
    cache.writeReply(key, body, received);
    QCOMPARE(readNow(cache, key), std::optional<QJsonValue>(received));
    QCOMPARE(fileOf(cache, key), R"({"key":"3|/patients?","data":)" + stored + '}');
    // The entry file must give no read permission to group or others.
    QCOMPARE(QFile::permissions(cache.folder() + u'/' + ApiCache::fileName(key))
                 & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

// The write runs on another thread: a read right after it must find the new entry, whole.
void TestApiCache::aReadWaitsForTheWriteOfItsKey()
{
    // 40000 rows make the write slow enough that the read below can start before it ends.
    QTemporaryDir documents;
    ApiCache cache(documents.path());
    const QString key = u"1|/patients?"_s;
    writeNow(cache, key, QJsonValue(u"old"_s));
    QJsonArray rows;
    for (int i = 0; i < 40000; ++i)
        rows.append(QJsonObject{{u"id"_s, i}, {u"name"_s, u"Rana Haddad"_s}});
    const QByteArray body = QJsonDocument(QJsonObject{{u"data"_s, rows}}).toJson();
    cache.writeReply(key, body, rows);
    QCOMPARE(readNow(cache, key), std::optional<QJsonValue>(rows));
    // Exactly one file remains: the old entry was replaced and no other file of the write is left
    // behind.
    QCOMPARE(QDir(cache.folder()).entryList(QDir::Files).size(), 1);
}

// clear must remove finished entries and one still being written. It leaves the folder itself in
// place, empty of hidden files too.
void TestApiCache::clearLeavesAnEmptyFolder()
{
    QTemporaryDir documents;
    ApiCache cache(documents.path());
    writeNow(cache, u"1|/a?"_s, QJsonValue(1));
    writeNow(cache, u"1|/b?"_s, QJsonValue(2));
    // Still being written when the cache is cleared: it goes too.
    cache.writeReply(u"1|/c?"_s, QByteArray(512 * 1024, ' ') + "[3]", QJsonArray{3});

    QVERIFY(!awaitVoid(cache.clear()));
    const QDir folder(cache.folder());
    QVERIFY(folder.exists());
    QVERIFY(folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(!readNow(cache, u"1|/a?"_s));
}

// init fails with the no-documents-folder message, and a later write reports an error of its own
// rather than succeeding.
void TestApiCache::missingDocumentsFolderFailsTheOperation()
{
    QTemporaryDir documents;
    // A plain file where the documents folder should be: nothing can be created under it.
    const QString blocked = documents.filePath(u"not-a-folder"_s);
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    ApiCache cache(blocked);
    const std::optional<ApiException> error = awaitVoid(cache.init());
    QVERIFY(error);
    QCOMPARE(error->message(), ApiText::noDocumentsFolder.toString());
    QVERIFY(awaitVoid(cache.write(u"1|/a?"_s, QJsonValue(1))));
}

QTEST_GUILESS_MAIN(TestApiCache)
#include "tst_api_cache.moc"
