// A change that was sent in full but whose answer never came within the receive time-out may
// have been saved: the client says so (code "unanswered") instead of the offline refusal, which
// stays for changes that never left or whose connection could not be used. Reads that go
// unanswered still fall back to the read cache as before.

#include "loopback_client.h"

#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct Client : LoopbackClient
{
    int changes = 0;

    Client()
    {
        api->setToken(u"token"_s);
        api->setTimeouts({2000ms, 300ms});
        api->setOnDataChanged([this] { ++changes; });
    }
};

} // namespace

class TestApiUnanswered final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writes_data();
    void writes();
    void refusedWhileOfflineStaysTheOfflineRefusal();
    void unansweredReadUsesTheCache();
};

void TestApiUnanswered::writes_data()
{
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("mayHaveBeenSaved");
    QTest::newRow("answer never comes") << ScriptedReply::silence() << true;
    // A connection the server closes stays the offline refusal.
    QTest::newRow("connection closed without an answer") << ScriptedReply::hangUp() << false;
    QTest::newRow("answered with an error") << ScriptedReply::json(500, QJsonObject{}) << false;
}

void TestApiUnanswered::writes()
{
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, mayHaveBeenSaved);
    Client c;
    c.server.on("POST", u"/invoices/4/payments"_s, reply);
    const CallOutcome outcome = awaitCall(
        c.api->post(u"/invoices/4/payments"_s, QJsonObject{{u"amount"_s, 10}}));
    QVERIFY(outcome.error);
    QVERIFY(c.server.requestCount() >= 1);
    QCOMPARE(outcome.error->mayHaveBeenSaved(), mayHaveBeenSaved);
    if (mayHaveBeenSaved) {
        QCOMPARE(outcome.error->message(), ApiText::noAnswer.toString());
        QVERIFY(!outcome.error->statusCode());
        // The server took the request in: the next read must ask it, not the cache.
        QVERIFY(!c.offline->isOffline());
    }
    QCOMPARE(c.changes, 0);
}

void TestApiUnanswered::refusedWhileOfflineStaysTheOfflineRefusal()
{
    Client c;
    c.offline->markOffline();
    const CallOutcome outcome = awaitCall(c.api->post(u"/invoices/4/payments"_s, QJsonObject{}));
    QVERIFY(outcome.error);
    QVERIFY(!outcome.error->mayHaveBeenSaved());
    QCOMPARE(outcome.error->message(), ApiText::offlineWrite.toString());
    QCOMPARE(c.server.requestCount(), 0);
}

void TestApiUnanswered::unansweredReadUsesTheCache()
{
    Client c;
    c.server.once("GET",
                  u"/patients/9/invoices"_s,
                  ScriptedReply::json(200, QJsonObject{{u"data"_s, 1}}));
    QVERIFY(awaitCall(c.api->get(u"/patients/9/invoices"_s)).value);
    c.server.on("GET", u"/patients/9/invoices"_s, ScriptedReply::silence());
    const CallOutcome outcome = awaitCall(c.api->get(u"/patients/9/invoices"_s));
    QVERIFY(outcome.value);
    QCOMPARE(outcome.value->toInt(), 1);
}

QTEST_GUILESS_MAIN(TestApiUnanswered)
#include "tst_api_unanswered.moc"
