/*
 * Tests the background push handler. Its first call on the Firebase core channel, initializeCore,
 * answers with the existing apps. The handler then calls initializeApp only when none of them is
 * named "[DEFAULT]". Without a handler on the channel, or without a messenger at all, it must
 * still finish and leave no message callback set.
 */
#include "core/push/push_service.h"

#include "engine/channels.h"
#include "engine/messenger.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPushService final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backgroundHandlerBringsUpTheDefaultAppOnce_data();
    void backgroundHandlerBringsUpTheDefaultAppOnce();
    void backgroundHandlerWithoutPlugin();
};

void TestPushService::backgroundHandlerBringsUpTheDefaultAppOnce_data()
{
    QTest::addColumn<QVariantList>("existingApps");
    QTest::addColumn<QStringList>("expectedCalls");
    // Any app list without a "[DEFAULT]" entry leads to initializeApp; a differently named app
    // does not count.
    QTest::newRow("no app yet") << QVariantList()
                                << QStringList{u"initializeCore"_s, u"initializeApp"_s};
    QTest::newRow("default app exists") << QVariantList{QVariantMap{{u"name"_s, u"[DEFAULT]"_s}}}
                                        << QStringList{u"initializeCore"_s};
    QTest::newRow("another app only") << QVariantList{QVariantMap{{u"name"_s, u"secondary"_s}}}
                                      << QStringList{u"initializeCore"_s, u"initializeApp"_s};
}

void TestPushService::backgroundHandlerBringsUpTheDefaultAppOnce()
{
    QFETCH(QVariantList, existingApps);
    QFETCH(QStringList, expectedCalls);

    Messenger messenger;
    QStringList calls;
    QVariant appArguments;
    messenger.setMethodHandler(Channels::FirebaseCore::method.toString(),
                               &messenger,
                               [&](const MethodCall &call, MethodResponder responder) {
                                   calls.append(call.method);
                                   if (call.method == u"initializeApp")
                                       appArguments = call.arguments;
                                   responder.success(call.method == u"initializeCore"
                                                         ? QVariant(existingApps)
                                                         : QVariant(QVariantMap()));
                               });

    QCoro::waitFor(firebaseMessagingBackgroundHandler(QVariantMap(), &messenger));
    QCOMPARE(calls, expectedCalls);
    if (calls.contains(u"initializeApp"_s))
        QCOMPARE(appArguments.toMap().value(u"appName"_s).toString(), u"[DEFAULT]"_s);
}

// No handler is registered on the messenger, and the second call passes no messenger. Both calls
// must complete.
void TestPushService::backgroundHandlerWithoutPlugin()
{
    Messenger messenger;
    QCoro::waitFor(firebaseMessagingBackgroundHandler(QVariantMap(), &messenger));
    QCoro::waitFor(firebaseMessagingBackgroundHandler(QVariantMap(), nullptr));
    QVERIFY(!PushService::instance().messageCallback());
}

QTEST_GUILESS_MAIN(TestPushService)
#include "tst_push_service.moc"
