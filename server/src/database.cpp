#include "database.h"

#include <QtCore/QAtomicInteger>
#include <QtCore/QStringList>
#include <QtSql/QSqlError>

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

Database::Database(const QString &path)
    : m_path(path)
    , m_connectionName(u"quillara-server-%1"_s.arg(++s_connectionCounter))
    , m_ownerThread(QThread::currentThread())
{}

Database::~Database()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::open()
{
    openConnection(m_connectionName);
    if (isFile())
        exec(u"PRAGMA journal_mode = WAL"_s);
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
    for (const QString &pragma : {u"PRAGMA foreign_keys = ON"_s, u"PRAGMA busy_timeout = 5000"_s}) {
        QSqlQuery query(db);
        if (!query.exec(pragma))
            throw DatabaseError("cannot set up the database: "
                                + query.lastError().text().toStdString());
    }
    return db;
}

namespace {

// The connections a worker thread opened, closed when the thread ends.
struct ThreadConnections
{
    QStringList names;
    ~ThreadConnections()
    {
        for (const QString &name : std::as_const(names)) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
};

thread_local ThreadConnections threadConnections;

} // namespace

QSqlDatabase Database::connection() const
{
    if (QThread::currentThread() == m_ownerThread)
        return QSqlDatabase::database(m_connectionName, false);
    const QString name = m_connectionName + u'@'
                         + QString::number(reinterpret_cast<quintptr>(QThread::currentThread()), 16);
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    threadConnections.names.append(name);
    return openConnection(name);
}

QSqlQuery Database::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery query(connection());
    // Rows are read once, in order: the driver keeps one row instead of all of them.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError("cannot prepare a statement: " + query.lastError().text().toStdString());
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DatabaseError("a statement failed: " + query.lastError().text().toStdString());
    return query;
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

void Database::begin() const
{
    exec(u"BEGIN IMMEDIATE"_s);
}

void Database::commit() const
{
    exec(u"COMMIT"_s);
}

void Database::rollback() const
{
    exec(u"ROLLBACK"_s);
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
    m_db.begin();
}

Transaction::~Transaction()
{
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
    m_db.commit();
    m_done = true;
}
