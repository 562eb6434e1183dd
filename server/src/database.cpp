#include "database.h"

#include <QAtomicInteger>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QAtomicInteger<int> s_connectionCounter = 0;

// Each entry moves the schema one version up; entries are never edited once shipped, new ones are
// appended.
const QList<QStringList> &migrations()
{
    static const QList<QStringList> steps = {
        {
            uR"(CREATE TABLE users (
                id INTEGER PRIMARY KEY,
                name TEXT NOT NULL DEFAULT '',
                email TEXT COLLATE NOCASE UNIQUE,
                phone TEXT UNIQUE,
                date_of_birth TEXT,
                gender TEXT CHECK (gender IN ('male', 'female')),
                language TEXT NOT NULL DEFAULT 'ar' CHECK (language IN ('ar', 'en')),
                theme TEXT NOT NULL DEFAULT 'light' CHECK (theme IN ('light', 'dark')),
                password_digest BLOB NOT NULL,
                password_salt BLOB NOT NULL,
                password_iterations INTEGER NOT NULL,
                profile_completed INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE auth_tokens (
                id INTEGER PRIMARY KEY,
                user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                token_digest BLOB NOT NULL UNIQUE,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE password_reset_requests (
                id INTEGER PRIMARY KEY,
                identifier TEXT NOT NULL,
                user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE clinics (
                id INTEGER PRIMARY KEY,
                name TEXT NOT NULL,
                phone TEXT,
                address TEXT,
                country_code TEXT,
                currencies TEXT NOT NULL DEFAULT '["USD","SYP"]',
                default_currency TEXT NOT NULL DEFAULT 'USD',
                single_currency INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE clinic_members (
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                role TEXT NOT NULL DEFAULT 'owner',
                created_at TEXT NOT NULL,
                PRIMARY KEY (clinic_id, user_id)))"_s,
            uR"(CREATE INDEX clinic_members_user ON clinic_members(user_id))"_s,
            uR"(CREATE TABLE treatment_types (
                id INTEGER PRIMARY KEY,
                name_ar TEXT NOT NULL,
                name_en TEXT,
                audience TEXT NOT NULL DEFAULT 'adult' CHECK (audience IN ('adult', 'child')),
                sort_order INTEGER NOT NULL DEFAULT 0))"_s,
            uR"(CREATE TABLE lifestyle_types (
                id INTEGER PRIMARY KEY,
                name_ar TEXT NOT NULL,
                name_en TEXT,
                audience TEXT NOT NULL DEFAULT 'adult' CHECK (audience IN ('adult', 'child')),
                sort_order INTEGER NOT NULL DEFAULT 0))"_s,
            // clinic_id NULL: shared by every clinic; otherwise added by that clinic.
            uR"(CREATE TABLE health_problem_types (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER REFERENCES clinics(id) ON DELETE CASCADE,
                name_ar TEXT NOT NULL,
                name_en TEXT,
                audience TEXT NOT NULL DEFAULT 'adult' CHECK (audience IN ('adult', 'child')),
                sort_order INTEGER NOT NULL DEFAULT 0))"_s,
            // A deleted patient is only marked: invoices and accounts that name the patient stay.
            uR"(CREATE TABLE patients (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                phone TEXT,
                address TEXT,
                age INTEGER,
                gender TEXT CHECK (gender IN ('male', 'female')),
                referring_doctor TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL,
                deleted_at TEXT))"_s,
            uR"(CREATE INDEX patients_clinic ON patients(clinic_id, deleted_at))"_s,
            uR"(CREATE TABLE medical_records (
                patient_id INTEGER PRIMARY KEY REFERENCES patients(id) ON DELETE CASCADE,
                notes TEXT NOT NULL DEFAULT '',
                medications TEXT NOT NULL DEFAULT '[]',
                allergies TEXT NOT NULL DEFAULT '[]',
                marital_status TEXT CHECK (marital_status IN ('single', 'married')),
                maternity_status TEXT CHECK (maternity_status IN ('pregnant', 'breastfeeding')),
                pregnancy_month INTEGER CHECK (pregnancy_month BETWEEN 1 AND 9),
                updated_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE patient_lifestyles (
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                lifestyle_type_id INTEGER NOT NULL REFERENCES lifestyle_types(id) ON DELETE CASCADE,
                position INTEGER NOT NULL,
                PRIMARY KEY (patient_id, lifestyle_type_id)))"_s,
            uR"(CREATE TABLE patient_health_problems (
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                health_problem_type_id INTEGER NOT NULL REFERENCES health_problem_types(id) ON DELETE CASCADE,
                position INTEGER NOT NULL,
                PRIMARY KEY (patient_id, health_problem_type_id)))"_s,
            uR"(CREATE TABLE treatments (
                id INTEGER PRIMARY KEY,
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                treatment_type_id INTEGER NOT NULL REFERENCES treatment_types(id),
                status TEXT NOT NULL CHECK (status IN ('in_progress', 'completed')),
                date TEXT NOT NULL,
                notes TEXT,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX treatments_patient ON treatments(patient_id, date))"_s,
            uR"(CREATE INDEX treatments_type ON treatments(treatment_type_id))"_s,
            uR"(CREATE TABLE treatment_teeth (
                id INTEGER PRIMARY KEY,
                treatment_id INTEGER NOT NULL REFERENCES treatments(id) ON DELETE CASCADE,
                tooth_number TEXT NOT NULL,
                canal_length TEXT,
                position INTEGER NOT NULL,
                UNIQUE (treatment_id, tooth_number)))"_s,
            uR"(CREATE TABLE treatment_images (
                id INTEGER PRIMARY KEY,
                treatment_id INTEGER NOT NULL REFERENCES treatments(id) ON DELETE CASCADE,
                file_name TEXT NOT NULL UNIQUE,
                mime_type TEXT NOT NULL,
                byte_size INTEGER NOT NULL,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE TABLE appointments (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                treatment_type_id INTEGER REFERENCES treatment_types(id) ON DELETE SET NULL,
                date TEXT NOT NULL,
                time TEXT NOT NULL,
                notes TEXT,
                status TEXT NOT NULL DEFAULT 'scheduled'
                    CHECK (status IN ('scheduled', 'rescheduled', 'cancelled')),
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX appointments_clinic_date ON appointments(clinic_id, date, time))"_s,
            uR"(CREATE INDEX appointments_patient ON appointments(patient_id, date))"_s,
            uR"(CREATE TABLE notifications (
                id INTEGER PRIMARY KEY,
                user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                clinic_id INTEGER REFERENCES clinics(id) ON DELETE CASCADE,
                title TEXT NOT NULL,
                body TEXT NOT NULL DEFAULT '',
                read_at TEXT,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX notifications_user ON notifications(user_id, clinic_id, read_at))"_s,
            uR"(CREATE TABLE support_messages (
                id INTEGER PRIMARY KEY,
                user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
                clinic_id INTEGER REFERENCES clinics(id) ON DELETE SET NULL,
                kind TEXT NOT NULL,
                subject TEXT,
                body TEXT NOT NULL,
                phone TEXT,
                created_at TEXT NOT NULL))"_s,
        },
        // The money side. Every amount is a whole number of ten-thousandths of its currency's
        // unit; a date column is the day the record counts on ("yyyy-MM-dd").
        {
            uR"(CREATE TABLE invoices (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                total_amount INTEGER NOT NULL CHECK (total_amount >= 0),
                currency TEXT NOT NULL,
                notes TEXT,
                date TEXT NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX invoices_patient ON invoices(patient_id))"_s,
            uR"(CREATE INDEX invoices_clinic_date ON invoices(clinic_id, date))"_s,
            uR"(CREATE TABLE payments (
                id INTEGER PRIMARY KEY,
                invoice_id INTEGER NOT NULL REFERENCES invoices(id) ON DELETE CASCADE,
                amount INTEGER NOT NULL CHECK (amount > 0),
                currency TEXT NOT NULL,
                date TEXT NOT NULL,
                notes TEXT,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX payments_invoice ON payments(invoice_id))"_s,
            uR"(CREATE INDEX payments_date ON payments(date))"_s,
            // name_key: the name trimmed and lower-cased, so "Golden lab" finds "Golden Lab".
            uR"(CREATE TABLE labs (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                name_key TEXT NOT NULL,
                created_at TEXT NOT NULL,
                UNIQUE (clinic_id, name_key)))"_s,
            uR"(CREATE TABLE lab_bills (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                patient_id INTEGER NOT NULL REFERENCES patients(id) ON DELETE CASCADE,
                lab_id INTEGER NOT NULL REFERENCES labs(id),
                amount INTEGER NOT NULL CHECK (amount > 0),
                currency TEXT NOT NULL,
                date TEXT NOT NULL,
                created_at TEXT NOT NULL,
                updated_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX lab_bills_patient ON lab_bills(patient_id))"_s,
            uR"(CREATE INDEX lab_bills_lab ON lab_bills(lab_id, currency, date))"_s,
            uR"(CREATE TABLE lab_payments (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                lab_id INTEGER NOT NULL REFERENCES labs(id) ON DELETE CASCADE,
                amount INTEGER NOT NULL CHECK (amount > 0),
                currency TEXT NOT NULL,
                date TEXT NOT NULL,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX lab_payments_lab ON lab_payments(lab_id, currency))"_s,
            uR"(CREATE TABLE expenses (
                id INTEGER PRIMARY KEY,
                clinic_id INTEGER NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
                name TEXT NOT NULL,
                type TEXT,
                amount INTEGER NOT NULL CHECK (amount > 0),
                currency TEXT NOT NULL,
                date TEXT NOT NULL,
                created_at TEXT NOT NULL))"_s,
            uR"(CREATE INDEX expenses_clinic_date ON expenses(clinic_id, date))"_s,
            // Ads live in the feed file; only their clicks are kept here.
            uR"(CREATE TABLE ad_clicks (
                ad_id INTEGER PRIMARY KEY,
                clicks INTEGER NOT NULL,
                last_clicked_at TEXT NOT NULL))"_s,
        },
        {
            // Tokens expire when unused for long; the last use is kept with each.
            uR"(ALTER TABLE auth_tokens ADD COLUMN last_used_at TEXT)"_s,
            uR"(UPDATE auth_tokens SET last_used_at = created_at)"_s,
            uR"(CREATE INDEX auth_tokens_user ON auth_tokens(user_id))"_s,
        },
        {
            // The patients list's default order (newest first) straight from an index.
            uR"(CREATE INDEX patients_live_created ON patients(clinic_id, created_at, id) )"
            uR"(WHERE deleted_at IS NULL)"_s,
        },
    };
    return steps;
}

} // namespace

namespace {

// One prepared statement of a connection, kept for the next request with the same text.
struct CachedStatement
{
    QSqlQuery query;
    // Handed out: a caller's query still reads it. A caller may let a statement of the writing
    // connection go after its turn at the gate, while the next write takes statements.
    std::atomic<bool> held = false;
    quint64 lastUse = 0;
    qsizetype parameters = -1; // known once the statement has run
    bool readOnly = true;      // SQLite's own verdict: the statement changes nothing
    // A write run on its own is reset at once, so that its implicit transaction has surely ended
    // before the gate is let go; what the caller may still ask of it is kept here.
    bool finished = false;
    QVariant insertId;
    int changes = -1;
};

bool isReadOnly(const QSqlQuery &query)
{
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return false;
    sqlite3_stmt *statement = *static_cast<sqlite3_stmt *const *>(handle.constData());
    return statement && sqlite3_stmt_readonly(statement) != 0;
}

// SQLITE_BUSY or SQLITE_LOCKED: another connection holds what the statement needs.
bool isBusy(const QSqlError &error)
{
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// What a caller's QSqlQuery reads: the cached statement, forwarded row by row. The caller's query
// owns this result, so it ends when the caller's last query does; the statement is then reset
// (no read is left open on the connection) and free for the next caller.
class CachedResult final : public QSqlResult
{
public:
    explicit CachedResult(std::shared_ptr<CachedStatement> statement)
        : QSqlResult(statement->query.driver())
        , m_statement(std::move(statement))
    {
        const QSqlQuery &query = m_statement->query;
        setQuery(query.lastQuery());
        setForwardOnly(true);
        setSelect(query.isSelect());
        setActive(query.isActive() || m_statement->finished);
        setAt(QSql::BeforeFirstRow);
    }

    ~CachedResult() override
    {
        m_statement->query.finish();
        m_statement->held = false;
    }

    QVariant handle() const override { return m_statement->query.result()->handle(); }

protected:
    QVariant data(int i) override { return m_statement->query.value(i); }
    bool isNull(int i) override { return m_statement->query.isNull(i); }
    // The statement is the cache's: a handed-out query cannot be prepared or run again.
    bool reset(const QString &) override { return false; }
    bool prepare(const QString &) override { return false; }
    bool exec() override { return false; }
    bool fetch(int i) override
    {
        if (i != at() + 1)
            return false; // forward only
        return fetchNext();
    }
    bool fetchNext() override
    {
        if (!m_statement->query.next())
            return false;
        setAt(at() + 1);
        return true;
    }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetchNext(); }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override
    {
        return m_statement->finished ? m_statement->changes : m_statement->query.numRowsAffected();
    }
    QSqlRecord record() const override { return m_statement->query.record(); }
    QVariant lastInsertId() const override
    {
        return m_statement->finished ? m_statement->insertId : m_statement->query.lastInsertId();
    }
    void detachFromResultSet() override { m_statement->query.finish(); }

private:
    std::shared_ptr<CachedStatement> m_statement;
};

// The prepared statements of one connection by their SQL text. A text may have several when
// callers hold queries of it at once (a nested read of the same text).
class StatementCache final
{
public:
    // A free statement of `sql`, prepared when none is free.
    std::shared_ptr<CachedStatement> take(const QSqlDatabase &db, const QString &sql)
    {
        std::vector<std::shared_ptr<CachedStatement>> &statements = m_bySql[sql];
        for (const std::shared_ptr<CachedStatement> &statement : statements) {
            if (!statement->held)
                return use(statement);
        }
        auto statement = std::make_shared<CachedStatement>();
        statement->query = QSqlQuery(db);
        statement->query.setForwardOnly(true);
        if (!statement->query.prepare(sql)) {
            if (statements.empty())
                m_bySql.erase(sql);
            const QSqlError error = statement->query.lastError();
            const std::string text = "cannot prepare a statement: " + error.text().toStdString();
            if (isBusy(error))
                throw DatabaseBusy(text);
            throw DatabaseError(text);
        }
        statement->readOnly = isReadOnly(statement->query);
        statements.push_back(use(statement));
        if (++m_count > maxStatements)
            dropOldest();
        return statement;
    }

    void clear()
    {
        m_bySql.clear();
        m_count = 0;
    }

private:
    // Texts built with values in them would otherwise pile up.
    static constexpr int maxStatements = 64;

    std::shared_ptr<CachedStatement> use(const std::shared_ptr<CachedStatement> &statement)
    {
        statement->held = true;
        statement->lastUse = ++m_clock;
        return statement;
    }

    void dropOldest()
    {
        auto oldestText = m_bySql.end();
        qsizetype oldestIndex = -1;
        quint64 oldest = std::numeric_limits<quint64>::max();
        for (auto it = m_bySql.begin(); it != m_bySql.end(); ++it) {
            for (qsizetype i = 0; i < qsizetype(it->second.size()); ++i) {
                const CachedStatement &statement = *it->second[size_t(i)];
                if (!statement.held && statement.lastUse < oldest) {
                    oldest = statement.lastUse;
                    oldestText = it;
                    oldestIndex = i;
                }
            }
        }
        if (oldestIndex < 0)
            return; // every statement is held; they go when their callers are done
        oldestText->second.erase(oldestText->second.begin() + oldestIndex);
        if (oldestText->second.empty())
            m_bySql.erase(oldestText);
        --m_count;
    }

    std::unordered_map<QString, std::vector<std::shared_ptr<CachedStatement>>> m_bySql;
    int m_count = 0;
    quint64 m_clock = 0;
};

} // namespace

// A connection as one thread uses it, with its statements.
struct Database::ThreadConnection
{
    QSqlDatabase db;
    StatementCache statements;
    bool ownedByThread = false; // opened for this thread: closed when the thread ends
    int transactionDepth = 0;   // Transactions open on this thread; the first one holds the gate
    std::vector<std::function<void()>> afterCommit;
};

// First come, first served: a write that gives up waiting leaves its place in the queue.
//
// Writes that meet at the gate share one transaction of the writing connection: each runs in a
// savepoint of its own, and the one that ends its turn with nobody waiting (or the group full)
// commits for all. Every write of the group waits for that commit before it answers, so under
// load many writes cost one sync to disk, and none is reported before it is on disk.
class Database::WriteGate
{
public:
    // Writes that one commit covers at most; the rest start a new group.
    static constexpr int maxGroup = 16;

    // One transaction and the writes that ran in it.
    struct Group
    {
        int turns = 0;       // writes that ran in it (the holder's alone touches this)
        bool done = false;   // committed or rolled back, under the gate's mutex
        std::string failure; // why it did not commit
    };

    bool acquire(std::chrono::milliseconds wait)
    {
        std::unique_lock lock(m_mutex);
        if (!m_held && m_queue.empty()) {
            m_held = true;
            return true;
        }
        const quint64 ticket = ++m_lastTicket;
        m_queue.push_back(ticket);
        const auto deadline = std::chrono::steady_clock::now() + wait;
        const auto myTurn = [&] { return !m_held && m_queue.front() == ticket; };
        if (!m_turn.wait_until(lock, deadline, myTurn)) {
            std::erase(m_queue, ticket);
            m_turn.notify_all(); // the one behind may be first now
            return false;
        }
        m_queue.pop_front();
        m_held = true;
        return true;
    }

    void release()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_turn.notify_all();
    }

    // Lets the next waiting write have the gate with the group still open; false when none
    // waits (or the group is full), so that the holder commits. The front of the queue takes a
    // free gate before any newcomer, so an open group always has a next holder.
    bool passOn(const Group &group)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_queue.empty() || group.turns >= maxGroup)
                return false;
            m_held = false;
        }
        m_turn.notify_all();
        return true;
    }

    void finish(Group &group, std::string failure)
    {
        {
            const std::lock_guard lock(m_mutex);
            group.done = true;
            group.failure = std::move(failure);
        }
        m_outcome.notify_all();
    }

    // The failure of the group's commit, empty once it is on disk.
    std::string awaitOutcome(const Group &group)
    {
        std::unique_lock lock(m_mutex);
        m_outcome.wait(lock, [&group] { return group.done; });
        return group.failure;
    }

    std::shared_ptr<Group> open; // the group in progress; only the gate's holder touches it

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    std::condition_variable m_outcome;
    std::deque<quint64> m_queue;
    quint64 m_lastTicket = 0;
    bool m_held = false;
};

namespace {

// Runs `sql` on `connection` with `statement` (one of its own, taken when none is given).
std::shared_ptr<CachedStatement> run(Database::ThreadConnection &connection,
                                     const QString &sql,
                                     const QVariantList &values,
                                     std::shared_ptr<CachedStatement> statement = {})
{
    if (!statement)
        statement = connection.statements.take(connection.db, sql);
    QSqlQuery &query = statement->query;
    // The values of the last run stay bound: too few values must fail, as on a new statement,
    // rather than run with some of another caller's.
    if (statement->parameters >= 0 && values.size() != statement->parameters) {
        statement->held = false;
        throw DatabaseError("a statement failed: it takes " + std::to_string(statement->parameters)
                            + " values, not " + std::to_string(values.size()));
    }
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    statement->finished = false;
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        query.finish();
        statement->held = false;
        const std::string text = "a statement failed: " + error.text().toStdString();
        if (isBusy(error))
            throw DatabaseBusy(text);
        throw DatabaseError(text);
    }
    statement->parameters = values.size();
    return statement;
}

// The connections this thread uses, by the name of their Database's own connection.
struct ThreadConnections
{
    std::unordered_map<QString, Database::ThreadConnection> byDatabase;

    ~ThreadConnections()
    {
        for (auto &[name, connection] : byDatabase) {
            connection.statements.clear();
            if (!connection.ownedByThread)
                continue;
            const QString threadName = connection.db.connectionName();
            connection.db.close();
            connection.db = QSqlDatabase();
            QSqlDatabase::removeDatabase(threadName);
        }
    }
};

thread_local ThreadConnections threadConnections;

} // namespace

Database::Database(const QString &path, std::chrono::milliseconds writeWait)
    : m_path(path)
    , m_connectionName(u"quillara-server-%1"_s.arg(++s_connectionCounter))
    , m_ownerThread(QThread::currentThread())
    , m_writeWait(writeWait)
    , m_gate(std::make_unique<WriteGate>())
    , m_writer(std::make_unique<ThreadConnection>())
{}

Database::~Database()
{
    threadConnections.byDatabase.erase(m_connectionName);
    m_writer->statements.clear();
    if (m_writer->db.isValid()) {
        m_writer->db.close();
        m_writer->db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connectionName + u"@writer"_s);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::configureEngine()
{
    // SQLite counts every allocation under one process-wide lock unless told not to; the
    // server's workers would take turns at it for every value they read.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void Database::open()
{
    const QSqlDatabase own = openConnection(m_connectionName);
    if (isFile()) {
        QSqlQuery wal(own);
        if (!wal.exec(u"PRAGMA journal_mode = WAL"_s))
            throw DatabaseError("cannot set up the database: "
                                + wal.lastError().text().toStdString());
    }
    m_writer->db = openConnection(m_connectionName + u"@writer"_s);
    migrate();
}

bool Database::isFile() const
{
    return m_path != u":memory:"_s;
}

QSqlDatabase Database::openConnection(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    if (isFile()) {
        db.setDatabaseName(m_path);
    } else {
        db.setDatabaseName(u"file:%1?mode=memory&cache=shared"_s.arg(m_connectionName));
        db.setConnectOptions(u"QSQLITE_OPEN_URI"_s);
    }
    if (!db.open())
        throw DatabaseError("cannot open the database: " + db.lastError().text().toStdString());
    // The busy time-out only matters for another process on the same file: this one's writes
    // have taken turns at the gate before they ask for the lock.
    QStringList pragmas{u"PRAGMA foreign_keys = ON"_s,
                        u"PRAGMA busy_timeout = %1"_s.arg(m_writeWait.count())};
    // Every commit is synced before its write answers, whatever the library's default: a power
    // cut must not cost a payment the practice was told is saved.
    if (isFile())
        pragmas.append(u"PRAGMA synchronous = FULL"_s);
    for (const QString &pragma : std::as_const(pragmas)) {
        QSqlQuery query(db);
        if (!query.exec(pragma))
            throw DatabaseError("cannot set up the database: "
                                + query.lastError().text().toStdString());
    }
    return db;
}

Database::ThreadConnection &Database::threadConnection() const
{
    auto found = threadConnections.byDatabase.find(m_connectionName);
    if (found != threadConnections.byDatabase.end())
        return found->second;
    ThreadConnection connection;
    if (QThread::currentThread() == m_ownerThread) {
        connection.db = QSqlDatabase::database(m_connectionName, false);
    } else {
        const QString name = m_connectionName + u'@'
                             + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()),
                                               16);
        connection.db = openConnection(name);
        connection.ownedByThread = true;
    }
    return threadConnections.byDatabase.emplace(m_connectionName, std::move(connection))
        .first->second;
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    ThreadConnection &own = threadConnection();
    // Inside a write, everything runs on the writing connection, which sees the group's writes.
    ThreadConnection &connection = own.transactionDepth > 0 ? *m_writer : own;
    std::shared_ptr<CachedStatement> statement = connection.statements.take(connection.db, sql);
    if (!statement->readOnly && own.transactionDepth == 0) {
        // A write outside a Transaction is one of its own, so that it takes its turn in a group.
        statement->held = false;
        Transaction transaction(*this);
        std::shared_ptr<CachedStatement> write = run(*m_writer, sql, values);
        write->insertId = write->query.lastInsertId();
        write->changes = write->query.numRowsAffected();
        write->finished = true;
        write->query.finish();
        transaction.commit();
        return QSqlQuery(new CachedResult(std::move(write)));
    }
    return QSqlQuery(new CachedResult(run(connection, sql, values, std::move(statement))));
}

qint64 Database::insert(const QString &sql, const QVariantList &values) const
{
    return exec(sql, values).lastInsertId().toLongLong();
}

QVariant Database::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query = exec(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

void Database::control(const QString &sql) const
{
    QSqlQuery query(m_writer->db);
    if (!query.exec(sql)) {
        const QSqlError error = query.lastError();
        const std::string text = "a statement failed: " + error.text().toStdString();
        if (isBusy(error))
            throw DatabaseBusy(text);
        throw DatabaseError(text);
    }
}

bool Database::writerInTransaction() const
{
    const QVariant handle = m_writer->db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    return connection && sqlite3_get_autocommit(connection) == 0;
}

void Database::begin() const
{
    if (!m_gate->acquire(m_writeWait))
        throw DatabaseBusy("a transaction waited too long for the write lock");
    if (!m_gate->open) {
        try {
            control(u"BEGIN IMMEDIATE"_s);
        } catch (...) {
            m_gate->release();
            throw;
        }
        m_gate->open = std::make_shared<WriteGate::Group>();
    }
    try {
        control(u"SAVEPOINT write"_s);
    } catch (...) {
        endTurn();
        throw;
    }
    threadConnection().transactionDepth = 1;
}

void Database::endTurn() const
{
    const std::shared_ptr<WriteGate::Group> group = m_gate->open;
    if (group && m_gate->passOn(*group))
        return; // the next write goes on in the same transaction
    if (group) {
        m_gate->open.reset();
        std::string failure;
        try {
            control(u"COMMIT"_s);
        } catch (const DatabaseError &error) {
            failure = error.what();
            try {
                if (writerInTransaction())
                    control(u"ROLLBACK"_s);
            } catch (const DatabaseError &) {
                // Nothing more can be undone; the group reports its failure either way.
            }
        }
        m_gate->finish(*group, std::move(failure));
    }
    m_gate->release();
}

void Database::commit() const
{
    ThreadConnection &connection = threadConnection();
    const std::shared_ptr<WriteGate::Group> group = m_gate->open;
    try {
        control(u"RELEASE write"_s);
    } catch (...) {
        rollback();
        throw;
    }
    connection.transactionDepth = 0;
    ++group->turns;
    endTurn();
    // Answered only once the group's commit has returned.
    const std::string failure = m_gate->awaitOutcome(*group);
    std::vector<std::function<void()>> actions;
    actions.swap(connection.afterCommit);
    if (!failure.empty())
        throw DatabaseError(failure);
    for (const std::function<void()> &action : actions)
        action();
}

void Database::rollback() const
{
    ThreadConnection &connection = threadConnection();
    connection.afterCommit.clear();
    connection.transactionDepth = 0;
    const auto endTurn = qScopeGuard([this] { this->endTurn(); });
    bool undone = false;
    try {
        control(u"ROLLBACK TO write"_s);
        control(u"RELEASE write"_s);
        undone = true;
    } catch (const DatabaseError &) {
        // Handled below: the group cannot go on.
    }
    if (!undone || !writerInTransaction()) {
        // SQLite undid the whole transaction (or cannot undo just this write): the writes
        // before this one in the group are gone, and they must say so rather than succeed.
        const std::shared_ptr<WriteGate::Group> group = m_gate->open;
        m_gate->open.reset();
        try {
            if (writerInTransaction())
                control(u"ROLLBACK"_s);
        } catch (const DatabaseError &) {
            // Nothing more can be undone.
        }
        if (group)
            m_gate->finish(*group, "the transaction was rolled back");
    }
}

void Database::closeThreadConnection() const
{
    const auto found = threadConnections.byDatabase.find(m_connectionName);
    if (found == threadConnections.byDatabase.end() || !found->second.ownedByThread)
        return;
    found->second.statements.clear();
    const QString name = found->second.db.connectionName();
    found->second.db.close();
    threadConnections.byDatabase.erase(found);
    QSqlDatabase::removeDatabase(name);
}

void Database::afterCommit(std::function<void()> action) const
{
    ThreadConnection &connection = threadConnection();
    if (connection.transactionDepth == 0)
        action();
    else
        connection.afterCommit.push_back(std::move(action));
}

bool Database::inTransaction() const
{
    return threadConnection().transactionDepth > 0;
}

int Database::schemaVersion() const
{
    return scalar(u"PRAGMA user_version"_s).toInt();
}

int Database::latestSchemaVersion()
{
    return static_cast<int>(migrations().size());
}

void Database::migrate()
{
    const int current = schemaVersion();
    if (current > latestSchemaVersion())
        throw DatabaseError("the database was written by a newer server (schema "
                            + std::to_string(current) + ")");
    for (int version = current; version < latestSchemaVersion(); ++version) {
        Transaction transaction(*this);
        for (const QString &statement : migrations().at(version))
            exec(statement);
        // PRAGMA takes no bound values; the number is our own.
        exec(u"PRAGMA user_version = %1"_s.arg(version + 1));
        transaction.commit();
    }
}

Transaction::Transaction(const Database &db)
    : m_db(db)
{
    Database::ThreadConnection &connection = m_db.threadConnection();
    if (connection.transactionDepth > 0) {
        ++connection.transactionDepth;
        return;
    }
    m_db.begin();
    m_outermost = true;
}

Transaction::~Transaction()
{
    if (!m_outermost) {
        if (m_db.threadConnection().transactionDepth > 1)
            --m_db.threadConnection().transactionDepth;
        return;
    }
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (const DatabaseError &) {
            // The connection is already outside a transaction; nothing is left to undo.
        }
    }
}

void Transaction::commit()
{
    // The write's turn ends here whatever the outcome: a failed commit has undone it already.
    m_done = true;
    if (m_outermost)
        m_db.commit();
}
