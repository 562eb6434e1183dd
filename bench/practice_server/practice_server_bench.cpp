// GET /patients?per_page=50 on a clinic of 2,000 patients, from 1 and from 16 clients at once
// (each on its own kept-alive connection, on a thread of its own), against two floors, each run
// from 1 and from 16 threads with their own SQLite connection to the same database file, every
// statement prepared once per thread and every row and value read:
// - the page query alone, as the server runs it for that page;
// - the SQL the server runs for that request: the token lookup, the clinic membership check and
//   the page query, one after the other.
// Prints requests (or query rounds) per second and the server's ratio to each floor. SQLite is
// set up here as the server sets it up (no process-wide allocation counting).
//
//   practice_server_bench [seconds per figure] [clients ...]    (default 3, then 1 and 16)

#include <QCoreApplication>
#include <QCryptographicHash>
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

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int patients = 2000;
const QString password = u"bench-password-1"_s;

struct Server
{
    QProcess process;
    QUrl base;
};

bool start(Server &server, const QString &database, const QString &dataDir)
{
    server.process.setProgram(QStringLiteral(QUILLARA_BINARY_DIR "/quillara-server"));
    server.process.setArguments({u"--port"_s,
                                 u"0"_s,
                                 u"--db"_s,
                                 database,
                                 u"--data-dir"_s,
                                 dataDir,
                                 u"--seed-demo"_s,
                                 u"--demo-password"_s,
                                 password});
    server.process.start();
    if (!server.process.waitForReadyRead(20000))
        return false;
    const QString line = QString::fromUtf8(server.process.readLine()).trimmed();
    const qsizetype at = line.indexOf(u"listening on "_s);
    if (at < 0)
        return false;
    server.base = QUrl(line.mid(at + 13));
    return true;
}

// One kept-alive HTTP/1.1 connection, used from one thread.
class Client
{
public:
    bool open(const QUrl &base)
    {
        m_host = base.host().toUtf8();
        m_socket = std::make_unique<QTcpSocket>();
        m_socket->connectToHost(base.host(), quint16(base.port()));
        return m_socket->waitForConnected(5000);
    }

    // The status and body of one request.
    std::pair<int, QByteArray> send(const QByteArray &method,
                                    const QByteArray &path,
                                    const QByteArray &headers,
                                    const QByteArray &body = {})
    {
        m_socket->write(method + ' ' + path + " HTTP/1.1\r\nHost: " + m_host + "\r\n" + headers
                        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray head;
        while (!m_buffer.contains("\r\n\r\n")) {
            if (!m_socket->waitForReadyRead(10000))
                return {0, {}};
            m_buffer += m_socket->readAll();
        }
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        while (m_buffer.size() < length) {
            if (!m_socket->waitForReadyRead(10000))
                return {0, {}};
            m_buffer += m_socket->readAll();
        }
        const QByteArray reply = m_buffer.left(length);
        m_buffer.remove(0, length);
        return {head.mid(9, 3).toInt(), reply};
    }

private:
    QByteArray m_host;
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_buffer;
};

// Calls per second of `work` from `threads` threads at once over `seconds`; each thread first runs
// `prepare` (its own connection) and stops at the first failed call.
double perSecond(int threads, double seconds, const std::function<std::function<bool()>()> &prepare)
{
    std::atomic<long> calls{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::function<bool()> work = prepare();
            while (!go)
                std::this_thread::yield();
            long mine = 0;
            while (!stop) {
                if (!work()) {
                    failed = true;
                    break;
                }
                ++mine;
            }
            calls += mine;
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
    return failed ? -1 : calls / elapsed;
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
    const QByteArray login = QJsonDocument(QJsonObject{{u"email"_s, u"demo@quillara.test"_s},
                                                       {u"password"_s, password}})
                                 .toJson(QJsonDocument::Compact);
    const auto [status, reply] = setup.send("POST",
                                            "/api/auth/login",
                                            "Content-Type: application/json\r\n",
                                            login);
    const QJsonObject signedIn = QJsonDocument::fromJson(reply).object();
    const QJsonObject data = signedIn.value(u"data"_s).toObject();
    const QJsonObject root = data.isEmpty() ? signedIn : data;
    const QByteArray token = root.value(u"token"_s).toString().toUtf8();
    const qint64 user = root.value(u"user"_s).toObject().value(u"id"_s).toInteger();
    const qint64 clinic = root.value(u"user"_s)
                              .toObject()
                              .value(u"clinics"_s)
                              .toArray()
                              .first()
                              .toObject()
                              .value(u"id"_s)
                              .toInteger();
    if (status != 200 || token.isEmpty() || clinic == 0) {
        std::fprintf(stderr, "sign-in failed (%d)\n", status);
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
    server.process.terminate();
    server.process.waitForFinished(5000);
    return 0;
}
