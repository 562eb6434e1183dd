// Three requests of the practice server, from 1 and from 16 clients at once (each on its own
// kept-alive connection, on a thread of its own), each against the same SQL run straight on
// SQLite from as many threads, each with its own connection to the same database file, every
// statement prepared once per thread and every row and value read:
// - GET /patients?per_page=50 on a clinic of 2,000 patients, against the page query alone and
//   against the request's whole SQL (the token lookup, the clinic membership check, the page);
// - GET /analytics over the demo practice's three months of money, against the request's SQL
//   (token, membership, the clinic's currencies, the four lists, the lab settlements, the four
//   counts);
// - POST /invoices/{id}/payments of 0.01 on large invoices, against the request's SQL in one
//   BEGIN IMMEDIATE transaction (the checks, the insert and the reading back of the invoice),
//   the floor's threads taking turns at one mutex, as the best in-process writer would.
// Prints requests (or rounds of SQL) per second, the server's ratio to each floor and, for the
// payments, the 99th percentile of a request's time. SQLite is set up here as the server sets it
// up (no process-wide allocation counting).
//
//   practice_server_bench [seconds per figure] [clients ...]    (default 3, then 1 and 16)

#include "bench_client.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int patients = 2000;

struct Rate
{
    double perSecond = -1; // -1: a call failed
    double p99Ms = 0;      // the 99th percentile of one call's time
};

// Calls per second of `work` from `threads` threads at once over `seconds`; each thread first runs
// `prepare` (its own connection) and stops at the first failed call.
Rate measure(int threads, double seconds, const std::function<std::function<bool()>()> &prepare)
{
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::mutex merge;
    std::vector<qint64> times; // ns of every call
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::function<bool()> work = prepare();
            std::vector<qint64> mine;
            while (!go)
                std::this_thread::yield();
            QElapsedTimer call;
            while (!stop) {
                call.start();
                if (!work()) {
                    failed = true;
                    break;
                }
                mine.push_back(call.nsecsElapsed());
            }
            const std::lock_guard lock(merge);
            times.insert(times.end(), mine.begin(), mine.end());
        });
    }
    QElapsedTimer clock;
    clock.start();
    go = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    stop = true;
    for (std::thread &thread : pool)
        thread.join();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    if (failed || times.empty())
        return {};
    std::sort(times.begin(), times.end());
    return {double(times.size()) / elapsed, times[times.size() * 99 / 100] / 1e6};
}

double perSecond(int threads, double seconds, const std::function<std::function<bool()>()> &prepare)
{
    return measure(threads, seconds, prepare).perSecond;
}

// The query the server runs for the first page in the default order (newest first).
const QString pageSql
    = u"SELECT p.id AS id, p.name AS name, p.phone AS phone, p.address AS address, p.age AS age, "
      "p.gender AS gender, p.referring_doctor AS referring_doctor, p.created_at AS created_at "
      "FROM patients p WHERE p.clinic_id = ? AND p.deleted_at IS NULL "
      "ORDER BY p.created_at DESC, p.id DESC LIMIT ?"_s;
// The server's checks before it: the bearer token's digest, then the user's clinic.
const QString tokenSql
    = u"SELECT id, user_id, last_used_at FROM auth_tokens WHERE token_digest = ?"_s;
const QString memberSql = u"SELECT 1 FROM clinic_members WHERE clinic_id = ? AND user_id = ?"_s;

// Runs a prepared statement with `values` and reads every value of every row; answers the rows.
int readAll(QSqlQuery &query, const QVariantList &values)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(int(i), values.at(i));
    if (!query.exec())
        return -1;
    const int columns = query.record().count();
    int rows = 0;
    while (query.next()) {
        for (int column = 0; column < columns; ++column)
            (void) query.value(column);
        ++rows;
    }
    return rows;
}

struct Floor
{
    QString file;
    qint64 clinic = 0;
    qint64 user = 0;
    QByteArray tokenDigest;
    bool wholeRequest = false; // the token and membership checks before the page
};

// One statement of a floor and the values it runs with.
struct Step
{
    QString sql;
    std::function<QVariantList()> values;
};

// The range GET /analytics is read over: the demo's three months.
QString daysAgo(int days)
{
    return QDate::currentDate().addDays(-days).toString(u"yyyy-MM-dd"_s);
}

// The SQL the server runs for GET /analytics?from=..&to=.. in a clinic with USD and SYP.
QList<Step> analyticsSteps(const Floor &floor)
{
    const QString from = daysAgo(90);
    const QString to = daysAgo(0);
    const auto range = [floor, from, to] {
        return QVariantList{floor.clinic, from, to, u"USD"_s, u"SYP"_s};
    };
    const auto counts = [floor, from, to] { return QVariantList{floor.clinic, from, to}; };
    return {
        {tokenSql, [floor] { return QVariantList{floor.tokenDigest}; }},
        {memberSql,
         [floor] {
             return QVariantList{floor.clinic, floor.user};
         }},
        {u"SELECT currencies FROM clinics WHERE id = ?"_s,
         [floor] { return QVariantList{floor.clinic}; }},
        {u"SELECT p.id, p.invoice_id, i.patient_id, pt.name, p.date, p.notes, p.amount, "
         "p.currency FROM payments p JOIN invoices i ON i.id = p.invoice_id "
         "JOIN patients pt ON pt.id = i.patient_id WHERE i.clinic_id = ? AND p.date BETWEEN ? "
         "AND ? AND p.currency IN (?, ?) ORDER BY p.date DESC, p.id DESC"_s,
         range},
        {u"SELECT id, name, type, date, amount, currency FROM expenses WHERE clinic_id = ? AND "
         "date BETWEEN ? AND ? AND currency IN (?, ?) ORDER BY date DESC, id DESC"_s,
         range},
        {u"SELECT lab_id, currency, SUM(amount) FROM lab_payments WHERE clinic_id = ? "
         "GROUP BY lab_id, currency"_s,
         [floor] { return QVariantList{floor.clinic}; }},
        {u"SELECT id, lab_id, currency, amount FROM lab_bills WHERE clinic_id = ? "
         "ORDER BY date, id"_s,
         [floor] { return QVariantList{floor.clinic}; }},
        {u"SELECT b.id, b.lab_id, l.name, b.patient_id, pt.name, b.amount, b.currency FROM "
         "lab_bills b JOIN labs l ON l.id = b.lab_id JOIN patients pt ON pt.id = b.patient_id "
         "WHERE b.clinic_id = ? AND b.date BETWEEN ? AND ? AND b.currency IN (?, ?) "
         "ORDER BY b.date DESC, b.id DESC"_s,
         range},
        {u"SELECT i.id, i.patient_id, pt.name, i.date, i.total_amount, i.currency, "
         "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = i.id), 0) "
         "FROM invoices i JOIN patients pt ON pt.id = i.patient_id WHERE i.clinic_id = ? AND "
         "i.date BETWEEN ? AND ? AND i.currency IN (?, ?) ORDER BY i.date DESC, i.id DESC"_s,
         range},
        {u"SELECT COUNT(*) FROM patients p WHERE p.clinic_id = ? AND p.deleted_at IS NULL AND "
         "date(p.created_at, 'localtime') BETWEEN ? AND ?"_s,
         counts},
        {u"SELECT COUNT(*) FROM patients p WHERE p.clinic_id = ? AND p.deleted_at IS NULL AND "
         "(date(p.created_at, 'localtime') BETWEEN ? AND ? OR EXISTS (SELECT 1 FROM treatments "
         "t WHERE t.patient_id = p.id AND t.date BETWEEN ? AND ?) OR EXISTS (SELECT 1 FROM "
         "appointments a WHERE a.patient_id = p.id AND a.status <> 'cancelled' AND a.date "
         "BETWEEN ? AND ?))"_s,
         [floor, from, to] {
             return QVariantList{floor.clinic, from, to, from, to, from, to};
         }},
        {u"SELECT COUNT(*) FROM treatments t JOIN patients p ON p.id = t.patient_id WHERE "
         "p.clinic_id = ? AND p.deleted_at IS NULL AND t.date BETWEEN ? AND ?"_s,
         counts},
        {u"SELECT COUNT(*) FROM appointments a WHERE a.clinic_id = ? AND a.status <> "
         "'cancelled' AND a.date BETWEEN ? AND ?"_s,
         counts},
    };
}

// The SQL the server runs for one payment of 0.01 on `invoice()`, in the order it runs it.
QList<Step> paymentSteps(const Floor &floor, const std::function<qint64()> &invoice)
{
    auto current = std::make_shared<qint64>(0);
    const auto one = [current] { return QVariantList{*current}; };
    return {
        {u"BEGIN IMMEDIATE"_s,
         [current, invoice] {
             *current = invoice();
             return QVariantList{};
         }},
        {tokenSql, [floor] { return QVariantList{floor.tokenDigest}; }},
        {memberSql,
         [floor] {
             return QVariantList{floor.clinic, floor.user};
         }},
        {u"SELECT 1 FROM invoices WHERE id = ? AND clinic_id = ?"_s,
         [floor, current] {
             return QVariantList{*current, floor.clinic};
         }},
        {u"SELECT currencies FROM clinics WHERE id = ?"_s,
         [floor] { return QVariantList{floor.clinic}; }},
        {u"SELECT total_amount, currency FROM invoices WHERE id = ?"_s, one},
        {u"SELECT COALESCE(SUM(amount), 0) FROM payments WHERE invoice_id = ?"_s, one},
        {u"INSERT INTO payments (invoice_id, amount, currency, date, notes, created_at) "
         "VALUES (?, 100, 'USD', ?, NULL, ?)"_s,
         [current] {
             return QVariantList{*current,
                                 daysAgo(0),
                                 QDateTime::currentDateTimeUtc().toString(Qt::ISODate)};
         }},
        {u"COMMIT"_s, [] { return QVariantList{}; }},
        {u"SELECT i.id, i.patient_id, i.total_amount, i.currency, i.notes, i.date, i.created_at, "
         "COALESCE((SELECT SUM(p.amount) FROM payments p WHERE p.invoice_id = i.id), 0) AS paid "
         "FROM invoices i WHERE i.id = ?"_s,
         one},
        {u"SELECT id, amount, date, notes FROM payments WHERE invoice_id = ? ORDER BY date, id"_s,
         one},
    };
}

// Runs `steps` on a connection of this thread; writes take turns at `writer` when given.
std::function<bool()> stepsWork(const QString &file,
                                const QList<Step> &steps,
                                std::mutex *writer = nullptr)
{
    static std::atomic<int> serial{0};
    const QString name = u"bench-steps-"_s + QString::number(++serial);
    auto db = std::make_shared<QSqlDatabase>(QSqlDatabase::addDatabase(u"QSQLITE"_s, name));
    db->setDatabaseName(file);
    if (!db->open())
        return [] { return false; };
    QSqlQuery(*db).exec(u"PRAGMA busy_timeout = 5000"_s);
    QSqlQuery(*db).exec(u"PRAGMA synchronous = NORMAL"_s); // as the server runs its file
    std::vector<std::shared_ptr<QSqlQuery>> queries;
    for (const Step &step : steps) {
        auto query = std::make_shared<QSqlQuery>(*db);
        query->setForwardOnly(true);
        if (!query->prepare(step.sql))
            return [] { return false; };
        queries.push_back(query);
    }
    return [db, queries, steps, writer] {
        std::unique_lock<std::mutex> turn;
        if (writer)
            turn = std::unique_lock(*writer);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps.at(i).sql == u"COMMIT" && turn.owns_lock()) {
                const bool ok = readAll(*queries[size_t(i)], {}) >= 0;
                turn.unlock();
                if (!ok)
                    return false;
                continue;
            }
            if (readAll(*queries[size_t(i)], steps.at(i).values()) < 0)
                return false;
        }
        return true;
    };
}

std::function<bool()> sqlWork(const Floor &floor)
{
    static std::atomic<int> serial{0};
    const QString name = u"bench-"_s + QString::number(++serial);
    auto db = std::make_shared<QSqlDatabase>(QSqlDatabase::addDatabase(u"QSQLITE"_s, name));
    db->setDatabaseName(floor.file);
    if (!db->open())
        return [] { return false; };
    QSqlQuery(*db).exec(u"PRAGMA journal_mode = WAL"_s);
    const auto prepared = [&db](const QString &sql) {
        auto query = std::make_shared<QSqlQuery>(*db);
        query->setForwardOnly(true);
        return query->prepare(sql) ? query : nullptr;
    };
    auto page = prepared(pageSql);
    auto token = prepared(tokenSql);
    auto member = prepared(memberSql);
    if (!page || !token || !member)
        return [] { return false; };
    return [db, page, token, member, floor] {
        if (floor.wholeRequest
            && (readAll(*token, {floor.tokenDigest}) != 1
                || readAll(*member, {floor.clinic, floor.user}) != 1))
            return false;
        return readAll(*page, {floor.clinic, 50}) == 50;
    };
}

} // namespace

int main(int argc, char **argv)
{
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(0.5, atof(argv[1])) : 3.0;
    QTemporaryDir folder;
    const QString database = folder.filePath(u"bench.sqlite"_s);
    Server server;
    if (!start(server, database, folder.path())) {
        std::fprintf(stderr, "the practice server did not start\n");
        return 1;
    }

    Client setup;
    if (!setup.open(server.base))
        return 1;
    const DemoSession session = signInDemo(setup);
    const QByteArray token = session.token;
    const qint64 user = session.user;
    const qint64 clinic = session.clinic;
    if (token.isEmpty() || clinic == 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    // The clinic is filled up to 2,000 patients straight in the database file.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"fill"_s);
        db.setDatabaseName(database);
        db.open();
        QSqlQuery count(db);
        count.exec(
            u"SELECT COUNT(*) FROM patients WHERE clinic_id = %1 AND deleted_at IS NULL"_s.arg(
                clinic));
        count.next();
        const int have = count.value(0).toInt();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(u"INSERT INTO patients (clinic_id, name, phone, age, gender, created_at, "
                       "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
        const QDateTime start = QDateTime::currentDateTime().addDays(-900);
        for (int i = have; i < patients; ++i) {
            const QString at = start.addSecs(i * 3600).toString(u"yyyy-MM-dd HH:mm:ss"_s);
            insert.addBindValue(clinic);
            insert.addBindValue(QString(u"Patient "_s + QString::number(i)));
            insert.addBindValue(QString(u"+9639441"_s + QString::number(10000 + i)));
            insert.addBindValue(5 + i % 80);
            insert.addBindValue(i % 2 ? u"male"_s : u"female"_s);
            insert.addBindValue(at);
            insert.addBindValue(at);
            if (!insert.exec()) {
                std::fprintf(stderr, "%s\n", qPrintable(insert.lastError().text()));
                return 1;
            }
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(u"fill"_s);

    const QByteArray headers = "Authorization: Bearer " + token
                               + "\r\nX-Clinic-Id: " + QByteArray::number(clinic) + "\r\n";
    const QByteArray path = "/api/patients?search=&sort=created_at&order=desc&per_page=50";
    {
        const auto [check, rows] = setup.send("GET", path, headers);
        const QJsonValue list = QJsonDocument::fromJson(rows).object().value(u"data"_s);
        if (check != 200 || list.toArray().size() != 50) {
            std::fprintf(stderr, "the list answered %d\n", check);
            return 1;
        }
    }
    const auto httpWork = [&] {
        auto client = std::make_shared<Client>();
        if (!client->open(server.base))
            return std::function<bool()>([] { return false; });
        return std::function<bool()>(
            [client, &headers, &path] { return client->send("GET", path, headers).first == 200; });
    };
    Floor page{database, clinic, user, QCryptographicHash::hash(token, QCryptographicHash::Sha256)};
    Floor request = page;
    request.wholeRequest = true;

    std::printf("GET /patients?per_page=50, %d patients, %.1f s per figure\n", patients, seconds);
    std::printf("%-8s %13s %13s %7s %13s %7s\n",
                "clients",
                "server req/s",
                "page SQL q/s",
                "ratio",
                "request SQL/s",
                "ratio");
    QList<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.append(std::max(1, atoi(argv[i])));
    if (counts.isEmpty())
        counts = {1, 16};
    for (const int clients : counts) {
        const double pageRate = perSecond(clients, seconds, [&] { return sqlWork(page); });
        const double requestRate = perSecond(clients, seconds, [&] { return sqlWork(request); });
        const double http = perSecond(clients, seconds, httpWork);
        std::printf("%-8d %13.0f %13.0f %7.2f %13.0f %7.2f\n",
                    clients,
                    http,
                    pageRate,
                    http / pageRate,
                    requestRate,
                    http / requestRate);
    }

    // GET /analytics over the demo's three months.
    const QByteArray analyticsPath = "/api/analytics?from=" + daysAgo(90).toLatin1()
                                     + "&to=" + daysAgo(0).toLatin1();
    if (setup.send("GET", analyticsPath, headers).first != 200) {
        std::fprintf(stderr, "the analytics did not answer\n");
        return 1;
    }
    const auto analyticsWork = [&] {
        auto client = std::make_shared<Client>();
        if (!client->open(server.base))
            return std::function<bool()>([] { return false; });
        return std::function<bool()>([client, &headers, &analyticsPath] {
            return client->send("GET", analyticsPath, headers).first == 200;
        });
    };
    std::printf("\nGET /analytics, three months of demo money\n");
    std::printf("%-8s %13s %13s %7s\n", "clients", "server req/s", "request SQL/s", "ratio");
    for (const int clients : counts) {
        const double floorRate = perSecond(clients, seconds, [&] {
            return stepsWork(database, analyticsSteps(request));
        });
        const double http = perSecond(clients, seconds, analyticsWork);
        std::printf("%-8d %13.0f %13.0f %7.2f\n", clients, http, floorRate, http / floorRate);
    }

    // POST /invoices/{id}/payments of 0.01 on large invoices, a few per client thread in turn so
    // that no invoice's list of payments grows long.
    QList<qint64> invoices;
    {
        const QByteArray patient = QJsonDocument(QJsonObject{{u"name"_s, u"Bench payer"_s}})
                                       .toJson(QJsonDocument::Compact);
        const auto [made, body] = setup.send("POST",
                                             "/api/patients",
                                             headers + "Content-Type: application/json\r\n",
                                             patient);
        const qint64 payer
            = QJsonDocument::fromJson(body).object()[u"data"_s].toObject()[u"id"_s].toInteger();
        const QByteArray invoiceBody = QJsonDocument(QJsonObject{{u"total_amount"_s, 1e9},
                                                                 {u"currency"_s, u"USD"_s}})
                                           .toJson(QJsonDocument::Compact);
        for (int i = 0; made == 201 && i < 64; ++i) {
            const auto [status, reply] = setup.send("POST",
                                                    "/api/patients/" + QByteArray::number(payer)
                                                        + "/invoices",
                                                    headers + "Content-Type: application/json\r\n",
                                                    invoiceBody);
            if (status == 201)
                invoices.append(QJsonDocument::fromJson(reply)
                                    .object()[u"data"_s]
                                    .toObject()[u"id"_s]
                                    .toInteger());
        }
        if (invoices.size() != 64) {
            std::fprintf(stderr, "the invoices were not made\n");
            return 1;
        }
    }
    std::atomic<quint64> turn{0};
    const auto nextInvoice = [&invoices, &turn] { return invoices.at(qsizetype(turn++ % 64)); };
    const QByteArray paymentBody = QJsonDocument(
                                       QJsonObject{{u"amount"_s, 0.01}, {u"currency"_s, u"USD"_s}})
                                       .toJson(QJsonDocument::Compact);
    const auto paymentWork = [&] {
        auto client = std::make_shared<Client>();
        if (!client->open(server.base))
            return std::function<bool()>([] { return false; });
        return std::function<bool()>([client, &headers, &paymentBody, &nextInvoice] {
            return client
                       ->send("POST",
                              "/api/invoices/" + QByteArray::number(nextInvoice()) + "/payments",
                              headers + "Content-Type: application/json\r\n",
                              paymentBody)
                       .first
                   == 201;
        });
    };
    std::mutex writer;
    std::printf("\nPOST /invoices/{id}/payments\n");
    std::printf("%-8s %13s %9s %13s %9s %7s\n",
                "clients",
                "server req/s",
                "p99 ms",
                "request SQL/s",
                "p99 ms",
                "ratio");
    for (const int clients : counts) {
        const Rate floorRate = measure(clients, seconds, [&] {
            return stepsWork(database, paymentSteps(request, nextInvoice), &writer);
        });
        const Rate http = measure(clients, seconds, paymentWork);
        std::printf("%-8d %13.0f %9.1f %13.0f %9.1f %7.2f\n",
                    clients,
                    http.perSecond,
                    http.p99Ms,
                    floorRate.perSecond,
                    floorRate.p99Ms,
                    http.perSecond / floorRate.perSecond);
    }
    server.process.terminate();
    server.process.waitForFinished(5000);
    return 0;
}
