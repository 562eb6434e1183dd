#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QThread>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

// A failed statement; the server answers 500 and logs the driver's text (never the bound values).
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The write lock could not be had in time (another write held it throughout); the server answers
// 503 with Retry-After, since the same request may well succeed a moment later.
class DatabaseBusy final : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// The server's SQLite database: one connection per thread that uses it, each with foreign keys
// on (and WAL for files), the schema created and migrated at open. Every statement binds its
// values. An in-memory database is one shared cache that lives as long as the opening thread's
// connection.
//
// Writes take turns at one gate, first come first served, before they ask SQLite for its write
// lock: SQLite's own busy handler sleeps and retries, so under load a waiting write could lose
// its turn again and again. A Transaction holds the gate from its start to its end; a write
// statement run outside one is a Transaction of its own. Reads never wait for it.
//
// Every write runs on one writing connection. Writes that wait at the gate while another runs
// join its transaction, each in a savepoint of its own (a write that fails undoes only itself),
// and the last of the group commits for all: one sync to disk for many writes. A write's
// commit() returns only once its group's commit has, so nothing is answered before it is on
// disk.
class Database final
{
public:
    // `writeWait`: how long a write waits for the gate (and then for SQLite's lock, which another
    // process may hold) before it gives up with DatabaseBusy.
    explicit Database(const QString &path,
                      std::chrono::milliseconds writeWait = std::chrono::milliseconds(5000));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Sets up the SQLite library for the whole process; called once, before any connection opens.
    static void configureEngine();

    // Opens and migrates; throws DatabaseError on failure.
    void open();

    QSqlQuery exec(const QString &sql, const QVariantList &values = {}) const;
    // Runs an INSERT and answers the new row's id.
    qint64 insert(const QString &sql, const QVariantList &values = {}) const;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;

    // Runs `action` once the outermost transaction of this thread commits, and drops it when
    // that rolls back; at once when no transaction is open. For what cannot be undone, such as
    // removing a picture's file.
    void afterCommit(std::function<void()> action) const;
    bool inTransaction() const;

    // Closes this thread's own connection and forgets its statements; a worker calls it before it
    // ends, so that nothing of the connection is left for the thread's exit to tear down.
    void closeThreadConnection() const;

    bool isFile() const;
    int schemaVersion() const;
    static int latestSchemaVersion();

    // A thread's connection to this database and its prepared statements (inside database.cpp).
    struct ThreadConnection;

private:
    void migrate();
    // This thread's connection (opened on first use on a worker thread) and its statements.
    ThreadConnection &threadConnection() const;
    QSqlDatabase openConnection(const QString &name) const;

    friend class Transaction;
    // A write's turn: its savepoint in the group's transaction, opened with the group when none
    // is. commit() waits for the group's commit; both end the turn.
    void begin() const;
    void commit() const;
    void rollback() const;
    // Passes the gate on with the group open, or commits the group when no write waits.
    void endTurn() const;
    // A transaction statement on the writing connection.
    void control(const QString &sql) const;
    bool writerInTransaction() const;

    class WriteGate;

    QString m_path;
    QString m_connectionName; // the opening thread's connection
    QThread *m_ownerThread = nullptr;
    std::chrono::milliseconds m_writeWait;
    std::unique_ptr<WriteGate> m_gate;
    // The connection every write runs on, whichever thread holds the gate.
    std::unique_ptr<ThreadConnection> m_writer;
};

// A write transaction (BEGIN IMMEDIATE, so the write lock is taken before anything is read that
// the write depends on). Rolls back unless commit() was reached, so a thrown ApiError leaves no
// half-written record. A Transaction opened while this thread already has one joins it: the
// outermost one commits or rolls back the whole. Throws DatabaseBusy when the lock cannot be had.
class Transaction final
{
public:
    explicit Transaction(const Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    const Database &m_db;
    bool m_outermost = false;
    bool m_done = false;
};
