/*
 * Tests the server-read helpers fetchObject, fetchRecords, fetch and takeOutcome against scripted
 * replies wrapped under "data". Each load yields a Loaded result holding either a value or an
 * ApiException, and the tests check how failures are classed. A missing client counts as offline,
 * a bad shape gives the "format" code, and a server error carries its HTTP status. Other cases
 * check that long lists are read on another thread and that an OwnerGuard sees its owner deleted
 * while the read was running. The reader notingRead shares the globals readOn, reading and gate
 * with the tests, which reset them before use.
 */
#include "data/server_reads.h"

#include "core/models/invoice.h"
#include "core/utils/owner_guard.h"
#include "session_fixture.h"

#include <QJsonArray>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Blocks until the task finishes and returns its result.
template<typename T>
T run(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Every failure built here carries status 500; only its message tells the outcome test's failures
// apart.
ApiException failure(const QString &message)
{
    return ApiException(message, 500);
}

// Builds invoice records with ids 1 to count; 3 and 300 are the short and long lists in the
// threading test.
QJsonArray invoices(int count)
{
    QJsonArray list;
    for (int id = 1; id <= count; ++id)
        list.append(QJsonObject{{u"id"_s, id}, {u"total_amount"_s, 90}, {u"currency"_s, u"SYP"_s}});
    return list;
}

// A reader that notes the thread it ran on and, while `gate` is set, waits there for the test.
std::atomic<QThread *> readOn{nullptr};
// Set before the reader waits on the gate, so a test can poll it to know the read has begun.
std::atomic<bool> reading{false};
// While this is null the reader never blocks; only ownerGoneWhileReadingIsSeenOnResuming sets it,
// and it clears it again.
QSemaphore *gate = nullptr;

// Records its thread and waits on the gate if one is set, then reads the list as Invoice records.
QList<Invoice> notingRead(const QJsonValue &reply)
{
    readOn = QThread::currentThread();
    reading = true;
    if (gate)
        gate->acquire();
    return JsonRead::recordList<Invoice>(reply);
}

// What ownedRead saw after resuming: the thread it was on, and whether it went on to use the
// result.
struct Resumed
{
    bool onInterfaceThread = false;
    bool ownerTouched = false;
};

// A page's load in small: the owner is checked after the read, on the thread it resumed on.
QCoro::Task<> ownedRead(QObject *owner, QPointer<HttpClient> api, Resumed *resumed)
{
    // Made before the await so it follows the owner across the whole read.
    const OwnerGuard guard(owner);
    Loaded<Invoice> loaded = co_await fetch(std::move(api),
                                            u"/patients/3/invoices"_s,
                                            {},
                                            &notingRead);
    // Recorded before the guard check, so the thread is known even when the owner is gone.
    resumed->onInterfaceThread = QThread::currentThread() == qApp->thread();
    // A deleted owner ends the load here, so ownerTouched stays false.
    if (!guard)
        co_return;
    resumed->ownerTouched = loaded.value.has_value();
}

} // namespace

class TestServerReads final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void objectReplies_data();
    void objectReplies();
    void recordReplies_data();
    void recordReplies();
    void longListsAreReadOffTheInterfaceThread_data();
    void longListsAreReadOffTheInterfaceThread();
    void ownerGoneWhileReadingIsSeenOnResuming();
    void outcomeKeepsWhatIsShown_data();
    void outcomeKeepsWhatIsShown();
};

void TestServerReads::objectReplies_data()
{
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<QString>("failureCode"); // empty: the object arrives
    QTest::addColumn<std::optional<int>>("failureStatus");

    const QJsonObject figures{{u"income"_s, QJsonObject{{u"USD"_s, 150}}}};
    const std::optional<int> none;
    // Rows: a list or null where an object is due fails with "format" and no status; a 500 reply
    // keeps its status; no client gives "offline".
    QTest::newRow("object") << true << 200 << QJsonValue(figures) << QString() << none;
    QTest::newRow("list is no object")
        << true << 200 << QJsonValue(QJsonArray{1, 2}) << u"format"_s << none;
    QTest::newRow("null is no object")
        << true << 200 << QJsonValue(QJsonValue::Null) << u"format"_s << none;
    QTest::newRow("server error") << true << 500 << QJsonValue(figures) << u"http 500"_s
                                  << std::optional<int>(500);
    QTest::newRow("no client") << false << 200 << QJsonValue(figures) << u"offline"_s << none;
}

void TestServerReads::objectReplies()
{
    QFETCH(bool, withClient);
    QFETCH(int, status);
    QFETCH(QJsonValue, reply);
    QFETCH(QString, failureCode);
    QFETCH(std::optional<int>, failureStatus);

    ClientFixture f;
    QVERIFY(f.serverListening);
    f.prepareClient();
    f.server.on("GET",
                u"/analytics"_s,
                ScriptedReply::json(status, QJsonObject{{u"data"_s, reply}}));
    // A null pointer stands for having no client at all.
    QPointer<HttpClient> api = withClient ? f.api.get() : nullptr;

    // The option becomes the query string, which the success row checks as "from=2026-01-01".
    const LoadedObject loaded = run(
        fetchObject(api, u"/analytics"_s, GetOptions({{u"from"_s, u"2026-01-01"_s}})));
    if (failureCode.isEmpty()) {
        QCOMPARE(loaded.value, reply.toObject());
        QVERIFY(!loaded.failure);
        QCOMPARE(f.server.lastRequest().rawQuery, "from=2026-01-01");
    } else {
        QVERIFY(!loaded.value);
        QVERIFY(loaded.failure);
        QCOMPARE(loaded.failure->statusCode(), failureStatus);
        // The code is compared only when there is no status, so the 500 row's "http 500" code is
        // never checked.
        if (!failureStatus)
            QCOMPARE(loaded.failure->code().value_or(QString()), failureCode);
        // The server answered: only a missing client counts as offline.
        QCOMPARE(loaded.failure->isOffline(), failureCode == u"offline");
    }
    // Counts requests to this path, which must be one with a client and none without.
    const auto asked = std::count_if(f.server.requests().cbegin(),
                                     f.server.requests().cend(),
                                     [](const RecordedRequest &r) {
                                         return r.path == u"/analytics";
                                     });
    QCOMPARE(asked, withClient ? 1 : 0);
}

void TestServerReads::recordReplies_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("records"); // -1: the reply is a failure of its shape

    const QJsonObject invoice{{u"id"_s, 4}, {u"total_amount"_s, 90}, {u"currency"_s, u"SYP"_s}};
    QTest::newRow("list") << QJsonValue(QJsonArray{invoice, invoice}) << 2;
    // Null reads as an empty list; an object, or an array holding a non-record, fails with
    // "format".
    QTest::newRow("null is none") << QJsonValue(QJsonValue::Null) << 0;
    QTest::newRow("object is no list") << QJsonValue(invoice) << -1;
    QTest::newRow("element is no record") << QJsonValue(QJsonArray{invoice, 7}) << -1;
}

void TestServerReads::recordReplies()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, records);

    ClientFixture f;
    QVERIFY(f.serverListening);
    f.prepareClient();
    f.server.on("GET",
                u"/patients/3/invoices"_s,
                ScriptedReply::json(200, QJsonObject{{u"data"_s, reply}}));

    const Loaded<Invoice> loaded = run(
        fetchRecords<Invoice>(QPointer<HttpClient>(f.api.get()), u"/patients/3/invoices"_s));
    if (records < 0) {
        QVERIFY(!loaded.value);
        QVERIFY(loaded.failure);
        QCOMPARE(loaded.failure->code().value_or(QString()), u"format"_s);
        QVERIFY(!loaded.failure->isOffline());
    } else {
        QVERIFY(!loaded.failure);
        QCOMPARE(loaded.value->size(), records);
    }
}

void TestServerReads::longListsAreReadOffTheInterfaceThread_data()
{
    QTest::addColumn<QJsonArray>("reply");
    QTest::addColumn<bool>("offThread");
    QTest::addColumn<bool>("read"); // false: the reply is a failure of its shape

    // 300 records plus the number 7, so 301 elements and the last is not a record.
    QJsonArray broken = invoices(300);
    broken.append(7);
    // The 3-record list must be read on the test's own thread, and the 300-record lists on another
    // thread.
    QTest::newRow("short list") << invoices(3) << false << true;
    QTest::newRow("long list") << invoices(300) << true << true;
    QTest::newRow("long list, element no record") << broken << true << false;
}

void TestServerReads::longListsAreReadOffTheInterfaceThread()
{
    QFETCH(QJsonArray, reply);
    QFETCH(bool, offThread);
    QFETCH(bool, read);

    ClientFixture f;
    QVERIFY(f.serverListening);
    f.prepareClient();
    f.server.on("GET",
                u"/patients/3/invoices"_s,
                ScriptedReply::json(200, QJsonObject{{u"data"_s, reply}}));
    // Cleared so each row records its own reader's thread, not one left over from an earlier row.
    readOn = nullptr;

    const Loaded<Invoice> loaded = run(
        fetch(QPointer<HttpClient>(f.api.get()), u"/patients/3/invoices"_s, {}, &notingRead));
    QCOMPARE(readOn.load() != QThread::currentThread(), offThread);
    if (read) {
        QVERIFY(!loaded.failure);
        QCOMPARE(loaded.value->size(), reply.size());
    } else {
        // What the reader could not read is the general failure, wherever it was read.
        QVERIFY(!loaded.value);
        QCOMPARE(loaded.failure->code().value_or(QString()), u"format"_s);
        QVERIFY(!loaded.failure->isOffline());
    }
}

// The page goes while its records are read on the worker: the load resumes on the interface
// thread, where the guard tells it the page is gone, and touches nothing.
void TestServerReads::ownerGoneWhileReadingIsSeenOnResuming()
{
    ClientFixture f;
    QVERIFY(f.serverListening);
    f.prepareClient();
    f.server.on("GET",
                u"/patients/3/invoices"_s,
                ScriptedReply::json(200, QJsonObject{{u"data"_s, invoices(300)}}));
    // Starts with no permits, so the reader blocks in acquire until release.
    QSemaphore held;
    gate = &held;
    reading = false;
    auto *owner = new QObject;
    Resumed resumed;

    QCoro::Task<> load = ownedRead(owner, QPointer<HttpClient>(f.api.get()), &resumed);
    // Spins the event loop until the reader has begun and is held on the gate.
    QTRY_VERIFY(reading.load());
    // The owner is deleted while its records are still being read.
    delete owner;
    held.release();
    run(std::move(load));
    // Cleared so later reads through notingRead do not block.
    gate = nullptr;

    QVERIFY(resumed.onInterfaceThread);
    QVERIFY(!resumed.ownerTouched);
}

void TestServerReads::outcomeKeepsWhatIsShown_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("first load") << false << true;
    QTest::newRow("reload") << true << true;
    QTest::newRow("first load fails") << false << false;
    QTest::newRow("reload fails") << true << false;
}

// Both kinds of outcome, an object and a list: a success replaces what is held and forgets the
// last failure; a failure keeps what is held and is raised as a flash only over it.
void TestServerReads::outcomeKeepsWhatIsShown()
{
    QFETCH(bool, held);
    QFETCH(bool, succeeds);

    const QJsonObject before{{u"patients"_s, 1}};
    const QJsonObject after{{u"patients"_s, 2}};
    std::optional<QJsonObject> object;
    QList<Invoice> list;
    if (held) {
        object = before;
        list = {Invoice{.id = 1}};
    }
    // Every row starts with an earlier error, so a success must be seen to clear it.
    std::optional<ApiException> objectError = failure(u"earlier"_s);
    std::optional<ApiException> listError = objectError;

    LoadedObject objectOutcome;
    Loaded<Invoice> listOutcome;
    if (succeeds) {
        objectOutcome.value = after;
        listOutcome.value = QList<Invoice>{Invoice{.id = 2}, Invoice{.id = 3}};
    } else {
        objectOutcome.failure = failure(u"down"_s);
        listOutcome.failure = failure(u"down"_s);
    }
    // Each call returns a flash: the failure to raise over data still shown, if any.
    const std::optional<ApiException> objectFlash = takeOutcome(objectOutcome, object, objectError);
    const std::optional<ApiException> listFlash = takeOutcome(listOutcome, list, listError);

    // A success gives after; a failure keeps before if it was held and nothing otherwise. The list
    // gives 2, 1 or 0 records in the same way.
    QCOMPARE(object, succeeds ? after : held ? std::optional(before) : std::nullopt);
    QCOMPARE(list.size(), succeeds ? 2 : held ? 1 : 0);
    for (const std::optional<ApiException> &error : {objectError, listError}) {
        QCOMPARE(error.has_value(), !succeeds);
        if (error)
            QCOMPARE(error->message(), u"down"_s);
    }
    for (const std::optional<ApiException> &flash : {objectFlash, listFlash}) {
        // A flash comes only from a failed reload; a failed first load leaves its failure in the
        // error alone.
        QCOMPARE(flash.has_value(), held && !succeeds);
        if (flash)
            QCOMPARE(flash->message(), u"down"_s);
    }
}

QTEST_GUILESS_MAIN(TestServerReads)
#include "tst_server_reads.moc"
