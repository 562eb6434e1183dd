// submit() against the loopback server: how each way a write can end comes back, and that a
// write that left without an answer is told apart from one that failed.

#include "data/server_writes.h"

#include "session_fixture.h"

#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// Both types are declared as metatypes so QTest can hold them in data columns and QFETCH can copy
// them back out.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(WriteResult)

class TestServerWrites final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeEnds_data();
    void writeEnds();
};

// Each row gives four things: whether a client exists, what the server answers to the POST, the
// result submit() must report, and whether a reported failure must read as offline.
void TestServerWrites::writeEnds_data()
{
    QTest::addColumn<bool>("withClient");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<WriteResult>("result");
    QTest::addColumn<bool>("offline");

    const QJsonObject made{{u"id"_s, 12}};
    const ScriptedReply refused = ScriptedReply::json(422,
                                                      QJsonObject{{u"message"_s, u"bad date"_s}});
    QTest::newRow("saved") << true << ScriptedReply::json(201, made) << WriteResult::Saved << false;
    // A 422 answer is a refusal, so submit() reports Failed and keeps no reply body, even though
    // the server sent a message.
    QTest::newRow("refused") << true << refused << WriteResult::Failed << false;
    // The request reached the server and no answer came: it may have been written.
    QTest::newRow("no answer") << true << ScriptedReply::silence() << WriteResult::MaybeSaved
                               << false;
    // Without a client the write never leaves, so submit() reports Failed and offline, and the
    // server records no POST even though a 201 is scripted.
    QTest::newRow("no client") << false << ScriptedReply::json(201, made) << WriteResult::Failed
                               << true;
}

void TestServerWrites::writeEnds()
{
    QFETCH(bool, withClient);
    QFETCH(ScriptedReply, reply);
    QFETCH(WriteResult, result);
    QFETCH(bool, offline);

    ClientFixture f;
    QVERIFY(f.serverListening);
    f.prepareClient();
    // The silent row can end only when a timeout fires, so short timeouts keep it quick.
    f.api->setTimeouts({std::chrono::milliseconds(2000), std::chrono::milliseconds(300)});
    f.server.on("POST", u"/appointments"_s, reply);
    // A null QPointer means no client, and submit() must report that without sending anything.
    QPointer<HttpClient> api = withClient ? f.api.get() : nullptr;

    const QJsonObject body{{u"date"_s, u"2026-12-30"_s}};
    // waitFor spins an event loop until the coroutine ends, so the loopback server on this thread
    // can still answer.
    const Submitted sent = QCoro::waitFor(submit(api, Write::post(u"/appointments"_s, body)));
    QCOMPARE(sent.result(), result);
    QCOMPARE(sent.saved(), result == WriteResult::Saved);
    // Only Saved carries a reply, and MaybeSaved carries none even though the write may have
    // landed.
    QCOMPARE(sent.reply.has_value(), result == WriteResult::Saved);
    if (sent.reply)
        QCOMPARE(sent.reply->toObject().value(u"id"_s).toInt(), 12);
    if (sent.failure)
        QCOMPARE(sent.failure->isOffline(), offline);
    // Only POSTs are counted, so other requests the fixture makes do not change the count.
    QList<RecordedRequest> posts;
    for (const RecordedRequest &request : f.server.requests()) {
        if (request.method == "POST")
            posts.append(request);
    }
    // Each client row sends exactly one POST, the silent one included; that is what makes
    // MaybeSaved the right answer there.
    QCOMPARE(posts.size(), withClient ? 1 : 0);
    if (withClient)
        QCOMPARE(QJsonDocument::fromJson(posts.first().body).object(), body);
}

QTEST_GUILESS_MAIN(TestServerWrites)
#include "tst_server_writes.moc"
