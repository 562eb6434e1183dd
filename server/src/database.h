#pragma once

#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <stdexcept>

// A failed statement; the server answers 500 and logs the driver's text (never the bound values).
class DatabaseError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server's SQLite database: one connection per thread that uses it, each with foreign keys
// on (and WAL for files), the schema created and migrated at open. Every statement binds its
// values. An in-memory database is one shared cache that lives as long as the opening thread's
// connection.
class Database final
{
public:
    explicit Database(const QString &path);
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

    void begin() const;
    void commit() const;
    void rollback() const;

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

    QString m_path;
    QString m_connectionName; // the opening thread's connection
    QThread *m_ownerThread = nullptr;
};

// Rolls back unless commit() was reached, so a thrown ApiError leaves no half-written record.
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
    bool m_done = false;
};
