/*
 * Tests for Lookup, a per-type registry of objects. They cover publishing under several types,
 * lazily made and owned instances, and listeners bound to a published object's change signal. They
 * also check how widgets resolve the nearest Lookup installed on an ancestor, the process-wide
 * fallback, and the debug-build failure for an unpublished type. Each test builds its own Lookup,
 * so no published object leaks from one test into the next.
 */
#include "lookup/lookup.h"

#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// An abstract interface, so that a lookup by a base type can be checked apart from a lookup by the
// concrete class.
class Client
{
public:
    virtual ~Client() = default;
    virtual QString name() const = 0;
};

// QObject comes first among the bases, so a Client pointer may differ from the object's address;
// the test therefore compares against a static_cast.
class ServerClient final : public QObject, public Client
{
    Q_OBJECT
public:
    QString name() const override { return u"server"_s; }
};

// bump increments value and emits changed with it; changed is the signal passed to publish, which
// listeners are tied to.
class Counter final : public QObject
{
    Q_OBJECT
public:
    void bump() { Q_EMIT changed(++value); }
    int value = 0;
Q_SIGNALS:
    void changed(int value);
};

// Counts constructions and destructions, shared across tests, to show when a lazily published
// instance is made and that the Lookup destroys it.
struct Repository
{
    static inline int made = 0;
    static inline int gone = 0;
    Repository() { ++made; }
    ~Repository() { ++gone; }
};

// Never published anywhere; asking for it triggers the debug assertion.
struct NeverPublished
{};

} // namespace

class TestLookup final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void publishedObjectsAreFoundByTheTypeAskedFor()
    {
        ServerClient client;
        Counter counter;
        Lookup lookup;
        // One object published under two types; each type answers independently.
        lookup.publish<Client>(&client);
        lookup.publish<ServerClient>(&client);
        lookup.publish<Counter>(&counter, &Counter::changed);

        QCOMPARE(lookup.get<ServerClient>(), &client);
        // The abstract type answers the same object, through its own base.
        QCOMPARE(lookup.get<Client>()->name(), u"server"_s);
        QCOMPARE(lookup.get<Client>(), static_cast<Client *>(&client));
        QCOMPARE(lookup.get<Counter>(), &counter);
        QVERIFY(!lookup.has<Repository>());
    }

    void lazyTypeIsMadeOnceAtFirstLookupAndOwned()
    {
        // The counters are static, so they are reset before counting.
        Repository::made = Repository::gone = 0;
        {
            Lookup lookup;
            lookup.publishLazily<Repository>([] { return std::make_unique<Repository>(); });
            // Publishing lazily does not call the factory; the first get does, and later gets
            // return the same instance.
            QCOMPARE(Repository::made, 0);
            Repository *first = lookup.get<Repository>();
            QVERIFY(first);
            QCOMPARE(lookup.get<Repository>(), first);
            QCOMPARE(Repository::made, 1);
        }
        // The made Repository was destroyed together with the Lookup at the end of the scope,
        // showing that the Lookup owned it.
        QCOMPARE(Repository::gone, 1);
    }

    void listenersAreToldOfChangesWhileTheyLive()
    {
        Counter counter;
        Lookup lookup;
        lookup.publish<Counter>(&counter, &Counter::changed);

        int heard = 0;
        auto *listener = new QObject;
        // The listener object bounds the subscription's life: after it is deleted, further changes
        // are not delivered.
        lookup.listen<Counter>(listener, [&heard] { ++heard; });
        counter.bump();
        counter.bump();
        QCOMPARE(heard, 2);

        delete listener;
        counter.bump();
        QCOMPARE(heard, 2);
    }

    void widgetsFindTheNearestInstalledLookup()
    {
        Counter outerCounter;
        Counter innerCounter;
        Lookup outer;
        outer.publish<Counter>(&outerCounter, &Counter::changed);
        Lookup inner;
        inner.publish<Counter>(&innerCounter, &Counter::changed);

        // Tree: root (outer) holds page, which holds field, and section (inner), which holds row;
        // each widget resolves to the Lookup on its nearest ancestor.
        QWidget root;
        outer.installOn(&root);
        auto *page = new QWidget(&root);
        auto *field = new QWidget(page);
        auto *section = new QWidget(&root);
        inner.installOn(section);
        auto *row = new QWidget(section);

        QCOMPARE(Lookup::of(field), &outer);
        QCOMPARE(lookup<Counter>(field), &outerCounter);
        QCOMPARE(lookup<Counter>(row), &innerCounter);

        int heard = 0;
        listenTo<Counter>(field, [&heard] { ++heard; });
        outerCounter.bump();
        // Only the outer counter's change is heard, because field's listener is bound to the
        // object its nearest Lookup publishes.
        innerCounter.bump();
        QCOMPARE(heard, 1);
    }

    void objectsOutsideAnyTreeFallBackToTheProcessWideLookup()
    {
        QObject loose;
        QCOMPARE(Lookup::of(&loose), nullptr);
        {
            Lookup lookup;
            // After this Lookup is destroyed at the end of the scope, of() returns null again, so
            // a destroyed global is not left behind.
            Lookup::setGlobal(&lookup);
            QCOMPARE(Lookup::of(&loose), &lookup);
        }
        QCOMPARE(Lookup::of(&loose), nullptr);
    }

    void aLookupThatGoesAwayIsNotFoundAnyMore()
    {
        QWidget root;
        {
            Lookup lookup;
            lookup.installOn(&root);
            QCOMPARE(Lookup::of(&root), &lookup);
        }
        QCOMPARE(Lookup::of(&root), nullptr);
    }

    void askingForAnUnpublishedTypeFailsInDebugBuilds()
    {
#ifdef QT_NO_DEBUG
        QSKIP("the check is a debug-build assertion");
#else
        // In the child process only this branch runs: the assertion aborts it, which the parent
        // sees as a crash.
        if (qEnvironmentVariableIsSet("LOOKUP_ASK_UNPUBLISHED")) {
            Lookup lookup;
            lookup.get<NeverPublished>();
            return;
        }
        // The test reruns its own executable for this single function with the marker variable
        // set, so the crash happens outside this process; stack and core dumps are turned off in
        // the child.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LOOKUP_ASK_UNPUBLISHED"_s, u"1"_s);
        environment.insert(u"QTEST_DISABLE_STACK_DUMP"_s, u"1"_s);
        environment.insert(u"QTEST_DISABLE_CORE_DUMP"_s, u"1"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {u"askingForAnUnpublishedTypeFailsInDebugBuilds"_s});
        QVERIFY(child.waitForFinished(60000));
        // A crash exit alone is not enough; the merged output must also carry the assertion's
        // message.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(child.readAll().contains("nothing is published"),
                 "the failure names the missing type's lookup");
#endif
    }
};

QTEST_MAIN(TestLookup)
#include "tst_lookup.moc"
