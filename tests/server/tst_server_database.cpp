// The database's statements: each text is prepared once per connection and handed out again only
// when no caller still reads it.
#include "database.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

class TestServerDatabase final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder;

private Q_SLOTS:
    void readsOfOneTextAtOnceKeepTheirRows();
    void anUnfinishedReadLeavesNoSnapshot();
    void failuresLeaveNothingBehind();
    void aFailedWriteInAGroupUndoesOnlyItself();
};

namespace {

const QString numbersFrom = u"SELECT n FROM numbers WHERE n >= ? ORDER BY n"_s;

void fill(const Database &db, const QList<int> &numbers)
{
    db.exec(u"CREATE TABLE numbers (n INTEGER NOT NULL)"_s);
    for (const int n : numbers)
        db.exec(u"INSERT INTO numbers (n) VALUES (?)"_s, {n});
}

} // namespace

void TestServerDatabase::readsOfOneTextAtOnceKeepTheirRows()
{
    Database db(m_folder.filePath(u"nested.sqlite"_s));
    db.open();
    fill(db, {1, 2, 3});
    QSqlQuery outer = db.exec(numbersFrom, {1});
    QVERIFY(outer.next());
    QCOMPARE(outer.value(0).toInt(), 1);
    {
        QSqlQuery inner = db.exec(numbersFrom, {3});
        QVERIFY(inner.next());
        QCOMPARE(inner.value(0).toInt(), 3);
        QVERIFY(outer.next());
        QCOMPARE(outer.value(0).toInt(), 2);
        QVERIFY(!inner.next());
    }
    // A query moved on is still the same read.
    QSqlQuery moved = std::move(outer);
    QCOMPARE(db.scalar(numbersFrom, {2}).toInt(), 2);
    QVERIFY(moved.next());
    QCOMPARE(moved.value(0).toInt(), 3);
    QVERIFY(!moved.next());
}

void TestServerDatabase::anUnfinishedReadLeavesNoSnapshot()
{
    const QString file = m_folder.filePath(u"snapshot.sqlite"_s);
    Database db(file);
    db.open();
    fill(db, {1, 2, 3});
    {
        QSqlQuery first = db.exec(numbersFrom, {1});
        QVERIFY(first.next());
    }
    // Written by another connection: seen at once, so the dropped read kept nothing open.
    Database other(file);
    other.open();
    other.exec(u"INSERT INTO numbers (n) VALUES (4)"_s);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM numbers"_s).toInt(), 4);
    QSqlQuery again = db.exec(numbersFrom, {1});
    int rows = 0;
    while (again.next())
        ++rows;
    QCOMPARE(rows, 4);
}

void TestServerDatabase::failuresLeaveNothingBehind()
{
    Database db(m_folder.filePath(u"failed.sqlite"_s));
    db.open();
    fill(db, {});
    const QString insert = u"INSERT INTO numbers (n) VALUES (?)"_s;
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.exec(insert, {QVariant(QMetaType(QMetaType::Int))}));
    QVERIFY(db.insert(insert, {7}) > 0);
    QCOMPARE(db.scalar(u"SELECT SUM(n) FROM numbers"_s).toInt(), 7);
    // Too few values fail as on a new statement, never running with the last ones.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.exec(insert));
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM numbers"_s).toInt(), 1);
}

void TestServerDatabase::aFailedWriteInAGroupUndoesOnlyItself()
{
    const QString file = m_folder.filePath(u"group.sqlite"_s);
    Database db(file);
    db.open();
    fill(db, {});
    const QString insert = u"INSERT INTO numbers (n) VALUES (?)"_s;
    const QString count = u"SELECT COUNT(*) FROM numbers WHERE n = ?"_s;
    // The first write keeps the gate until the others wait behind it, so that they run in its
    // transaction and share one commit; the third gives up after its insert.
    std::promise<void> holding;
    std::promise<void> letGo;
    std::shared_future<void> released = letGo.get_future().share();
    int seenAtCommit = -1;
    std::thread first([&] {
        {
            Transaction transaction(db);
            db.exec(insert, {1});
            holding.set_value();
            released.wait();
            transaction.commit();
        }
        // Once commit() returns the write is in the file, whatever the rest of the group does.
        Database reader(file);
        reader.open();
        seenAtCommit = reader.scalar(count, {1}).toInt();
    });
    holding.get_future().wait();
    std::vector<std::thread> others;
    for (const int n : {2, 3, 4}) {
        others.emplace_back([&db, &insert, n] {
            Transaction transaction(db);
            db.exec(insert, {n});
            if (n != 3)
                transaction.commit();
        });
    }
    QThread::msleep(200); // the others queue at the gate meanwhile
    letGo.set_value();
    first.join();
    for (std::thread &other : others)
        other.join();
    QCOMPARE(seenAtCommit, 1);
    QList<int> written;
    QSqlQuery rows = db.exec(u"SELECT n FROM numbers ORDER BY n"_s);
    while (rows.next())
        written.append(rows.value(0).toInt());
    QCOMPARE(written, QList<int>({1, 2, 4}));
}

QTEST_GUILESS_MAIN(TestServerDatabase)
#include "tst_server_database.moc"
