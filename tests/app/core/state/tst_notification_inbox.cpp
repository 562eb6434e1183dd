/*
 * Tests the notification badge. refresh() reads the unread count from a loopback server;
 * acknowledge() and markInboxClosed() post read-all. A pending mark keeps the badge at zero and
 * ignores counts that arrive late. Without a token nothing is asked and the count is 0. With a
 * lifecycle, returning to the foreground reads the count again until release() detaches it.
 */
#include "core/state/notification_inbox.h"

#include "engine/app_lifecycle.h"
#include "session_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString unreadPath = u"/notifications/unread-count"_s;
const QString readAllPath = u"/notifications/read-all"_s;
// A null lifecycle, so no foreground changes reach the inbox in the tests that pass it.
AppLifecycle *const noLifecycle = nullptr;

// Counts the logged requests that match both method and path.
qsizetype countOf(const LoopbackHttpServer &server, const QByteArray &method, const QString &path)
{
    const auto &log = server.requests();
    return std::count_if(log.cbegin(), log.cend(), [&](const RecordedRequest &request) {
        return request.method == method && request.path == path;
    });
}

} // namespace

class TestNotificationInbox final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countReading_data();
    void countReading();
    void signedOutCountsZeroWithoutAsking();
    void openingAndClosingMarkEverythingRead();
    void countArrivingAfterCloseIsDropped();
    void failedMarkKeepsBadgeAtZero();
    void closingWhileSignedOutLeavesCountingPossible();
    void comingBackToTheForegroundRereads();
};

void TestNotificationInbox::countReading_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<int>("expected");
    // Inside an object, count may be a whole number or numeric text; a fraction, other text, null
    // or a missing count gives 0. A bare number is cut down to its whole part (3.7 gives 3), while
    // bare text gives 0. A count nested under data is read too.
    QTest::newRow("count number") << QJsonValue(QJsonObject{{u"count"_s, 3}}) << 3;
    QTest::newRow("count text") << QJsonValue(QJsonObject{{u"count"_s, u"3"_s}}) << 3;
    QTest::newRow("count with fraction") << QJsonValue(QJsonObject{{u"count"_s, 3.7}}) << 0;
    QTest::newRow("count no number") << QJsonValue(QJsonObject{{u"count"_s, u"many"_s}}) << 0;
    QTest::newRow("count null") << QJsonValue(QJsonObject{{u"count"_s, QJsonValue::Null}}) << 0;
    QTest::newRow("count missing") << QJsonValue(QJsonObject{{u"unread"_s, 4}}) << 0;
    QTest::newRow("bare number") << QJsonValue(3) << 3;
    QTest::newRow("bare fraction") << QJsonValue(3.7) << 3;
    QTest::newRow("bare text") << QJsonValue(u"3"_s) << 0;
    QTest::newRow("in data") << QJsonValue(QJsonObject{{u"data"_s, QJsonObject{{u"count"_s, 5}}}})
                             << 5;
}

void TestNotificationInbox::countReading()
{
    QFETCH(QJsonValue, reply);
    QFETCH(int, expected);

    ClientFixture fx;
    fx.prepareClient();
    fx.api->setToken(u"t"_s);
    NotificationInbox inbox(fx.api.get(), noLifecycle);
    // Start from a count of its own, so that a row expecting 0 shows a change.
    fx.server.once("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 9}}));
    // The once reply answers the first GET with 9; the on reply serves every later one.
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, reply));
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 9);

    QSignalSpy changed(&inbox, &NotificationInbox::changed);
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), expected);
    // changed fires only when the count differs from 9.
    QCOMPARE(changed.count(), expected == 9 ? 0 : 1);
}

void TestNotificationInbox::signedOutCountsZeroWithoutAsking()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.api->setToken(u"t"_s);
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 2}}));
    NotificationInbox inbox(fx.api.get(), noLifecycle);
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 2);

    // After the token is removed, refresh gives 0 without sending any request.
    fx.api->setToken(std::nullopt);
    fx.server.clearLog();
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 0);
    QCOMPARE(fx.server.requestCount(), 0);
}

void TestNotificationInbox::openingAndClosingMarkEverythingRead()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.api->setToken(u"t"_s);
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 4}}));
    // The read-all answer is delayed 200 ms so the pending state can be seen.
    fx.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject()).after(200ms));
    NotificationInbox inbox(fx.api.get(), noLifecycle);
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 4);

    // Opening posts read-all once and leaves the inbox open.
    QCoro::waitFor(inbox.acknowledge());
    QCOMPARE(countOf(fx.server, "POST", readAllPath), 1);
    QVERIFY(inbox.isOpen());

    // Closing sets the badge to 0 at once and posts read-all again; the mark stays pending until
    // that reply comes.
    inbox.markInboxClosed();
    QCOMPARE(inbox.unreadCount(), 0); // before the server has answered
    QVERIFY(inbox.markPending());
    QTRY_COMPARE(countOf(fx.server, "POST", readAllPath), 2);
    QTRY_VERIFY(!inbox.markPending());

    // Settled again: the count follows the server.
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 4);
}

void TestNotificationInbox::countArrivingAfterCloseIsDropped()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.api->setToken(u"t"_s);
    // The count reply takes 400 ms, so the close lands while the GET is in flight.
    fx.server.on("GET",
                 unreadPath,
                 ScriptedReply::json(200, QJsonObject{{u"count"_s, 6}}).after(400ms));
    fx.server.on("POST", readAllPath, ScriptedReply::json(200, QJsonObject()));
    NotificationInbox inbox(fx.api.get(), noLifecycle);

    auto slowRefresh = inbox.refresh();
    QVERIFY(fx.server.waitForRequests(1));
    inbox.markInboxClosed();
    QTRY_VERIFY(!inbox.markPending()); // confirmed well before the count arrives
    QCoro::waitFor(std::move(slowRefresh));
    // The count of 6 from the GET that started before the close is dropped.
    QCOMPARE(inbox.unreadCount(), 0);
}

void TestNotificationInbox::failedMarkKeepsBadgeAtZero()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.api->setToken(u"t"_s);
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 2}}));
    // The mark fails with 500, so it stays pending.
    fx.server.on("POST", readAllPath, ScriptedReply::json(500, QJsonObject()));
    NotificationInbox inbox(fx.api.get(), noLifecycle);
    QCoro::waitFor(inbox.refresh());

    inbox.markInboxClosed();
    QTRY_COMPARE(countOf(fx.server, "POST", readAllPath), 1);
    QTest::qWait(50);
    QVERIFY(inbox.markPending());
    fx.server.clearLog();
    // While a mark is pending, refresh keeps 0 and sends no GET.
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 0);
    QCOMPARE(countOf(fx.server, "GET", unreadPath), 0);
}

void TestNotificationInbox::closingWhileSignedOutLeavesCountingPossible()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.server.clearLog(); // the start's check that the server answers
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 3}}));
    NotificationInbox inbox(fx.api.get(), noLifecycle);
    // With no session, closing sends nothing and leaves no pending mark, so after the next sign-in
    // the count is read again.
    inbox.reset(); // signed out

    inbox.markInboxClosed();
    QTest::qWait(50);
    QCOMPARE(fx.server.requestCount(), 0);

    fx.api->setToken(u"new-session"_s); // the next sign-in
    QCoro::waitFor(inbox.refresh());
    QCOMPARE(inbox.unreadCount(), 3);
}

void TestNotificationInbox::comingBackToTheForegroundRereads()
{
    ClientFixture fx;
    fx.prepareClient();
    fx.server.clearLog(); // the start's check that the server answers
    fx.api->setToken(u"t"_s);
    fx.server.on("GET", unreadPath, ScriptedReply::json(200, QJsonObject{{u"count"_s, 1}}));
    AppLifecycle lifecycle;
    // The inbox is created while the app is inactive; moving to hidden must not ask for anything.
    lifecycle.setState(AppLifecycleState::Inactive);
    NotificationInbox inbox(fx.api.get(), &lifecycle);

    lifecycle.setState(AppLifecycleState::Hidden);
    QTest::qWait(50);
    QCOMPARE(fx.server.requestCount(), 0);

    // Resuming reads the count.
    lifecycle.setState(AppLifecycleState::Resumed);
    QTRY_COMPARE(inbox.unreadCount(), 1);

    // After release, a later resume sends no request, so the count stays at the one request made
    // before.
    inbox.release();
    lifecycle.setState(AppLifecycleState::Inactive);
    lifecycle.setState(AppLifecycleState::Resumed);
    QTest::qWait(50);
    QCOMPARE(fx.server.requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestNotificationInbox)
#include "tst_notification_inbox.moc"
