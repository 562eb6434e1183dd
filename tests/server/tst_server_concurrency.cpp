// Writes that meet on a server with several workers over one database file: each is one
// transaction that takes the write lock before it reads what it checks, so that deleting, adding
// and registering at once gives exactly one success where one is possible and never a 500, and
// a write that cannot get the lock in time is told to try again (503 with Retry-After).
#include "server_fixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A server over a database file, so that it runs several workers, as a practice's does.
std::unique_ptr<ServerFixture> fileServer(
    std::chrono::milliseconds writeWait = std::chrono::seconds(5))
{
    // Keeps the fixture defaults but puts the database in a file in the fixture's temporary folder
    // and sets how long a write waits for the lock.
    return std::make_unique<ServerFixture>(QJsonObject{}, QJsonObject{}, [=](ServerConfig &config) {
        config.databasePath = QDir(config.dataDir).filePath(u"practice.sqlite"_s);
        config.writeWait = writeWait;
    });
}

// One request for sendAtOnce; an empty body is sent as no bytes.
struct Call
{
    QByteArray method;
    QString path;
    QJsonObject body;
};

// Sends every call at once (over several connections) and answers their statuses in order.
QList<int> sendAtOnce(const ServerFixture &server, const QString &token, const QList<Call> &calls)
{
    // Every request is queued before any event is processed, so they leave together;
    // QNetworkAccessManager spreads requests to one host over several parallel connections.
    QNetworkAccessManager network;
    QList<QNetworkReply *> replies;
    for (const Call &call : calls) {
        // The base already ends in /api, so the call path is appended to it as text.
        QNetworkRequest request(QUrl(server.base().toString() + call.path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json"_ba);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        const QByteArray body = call.body.isEmpty()
                                    ? QByteArray()
                                    : QJsonDocument(call.body).toJson(QJsonDocument::Compact);
        replies.append(network.sendCustomRequest(request, call.method, body));
    }
    // Polls in 20 ms steps, processing events, for at most 30 seconds; a reply still unfinished
    // then has no status attribute and counts as 0.
    const auto finished = [&replies] {
        return std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) {
            return reply->isFinished();
        });
    };
    for (int waited = 0; !finished() && waited < 30000; waited += 20)
        QTest::qWait(20);
    QList<int> statuses;
    for (QNetworkReply *reply : std::as_const(replies)) {
        statuses.append(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        delete reply;
    }
    return statuses;
}

QJsonObject registration(const QString &email, const QString &phone)
{
    // Name, password and clinic name are the same for every call, so only the e-mail and phone the
    // caller chooses can collide.
    return {{u"name"_s, u"Dr. Same"_s},
            {u"phone"_s, phone},
            {u"email"_s, email},
            {u"gender"_s, u"male"_s},
            {u"password"_s, u"secret-pass"_s},
            {u"password_confirmation"_s, u"secret-pass"_s},
            {u"clinic_name"_s, u"Same"_s}};
}

} // namespace

class TestServerConcurrency final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deletionsOfOneRecordAtOnce_data();
    void deletionsOfOneRecordAtOnce();
    void registrationsOfOneAddressAtOnce_data();
    void registrationsOfOneAddressAtOnce();
    void writeThatCannotGetTheLockAsksToRetry();
};

void TestServerConcurrency::deletionsOfOneRecordAtOnce_data()
{
    QTest::addColumn<QString>("record");
    QTest::newRow("picture") << u"picture"_s;
    QTest::newRow("treatment") << u"treatment"_s;
    QTest::newRow("expense") << u"expense"_s;
}

void TestServerConcurrency::deletionsOfOneRecordAtOnce()
{
    QFETCH(QString, record);
    const auto server = fileServer();
    ServerFixture::Account account = server->registerAccount();
    HttpSession &http = *account.http;
    const qint64 treatment = server->addTreatment(http, server->addPatient(http));
    QString path;
    // The picture row uploads an image to the treatment and deletes that image; the expense row
    // creates an expense to delete; the treatment row deletes the treatment itself.
    if (record == u"picture") {
        const HttpResult picture = http.upload(u"/treatments/%1/images"_s.arg(treatment),
                                               ServerFixture::tinyPng(),
                                               u"x.png"_s);
        path = u"/treatment-images/%1"_s.arg(picture.at(u"data.id"_s).toInteger());
    } else if (record == u"treatment") {
        path = u"/treatments/%1"_s.arg(treatment);
    } else {
        const HttpResult expense = http.post(u"/expenses"_s,
                                             {{u"name"_s, u"Rent"_s},
                                              {u"amount"_s, 10},
                                              {u"currency"_s, u"USD"_s},
                                              {u"date"_s, u"2025-03-01"_s}});
        path = u"/expenses/%1"_s.arg(expense.at(u"data.id"_s).toInteger());
    }

    // Eight deletions of the one record while eight patients are added.
    QList<Call> calls;
    for (int i = 0; i < 8; ++i) {
        // Calls alternate, so even positions are deletions and odd ones additions, which the split
        // below relies on.
        calls.append({"DELETE", path, {}});
        calls.append({"POST", u"/patients"_s, {{u"name"_s, u"Added %1"_s.arg(i)}}});
    }
    const QList<int> statuses = sendAtOnce(*server, http.token, calls);
    QList<int> deletions, additions;
    for (qsizetype i = 0; i < statuses.size(); ++i)
        (i % 2 ? additions : deletions).append(statuses.at(i));
    // Exactly one deletion succeeds and the other seven find the record gone; all eight additions
    // succeed, so no request ends in 500 or any other status.
    QCOMPARE(deletions.count(200), 1);
    QCOMPARE(deletions.count(404), 7);
    QCOMPARE(additions.count(201), 8);
}

void TestServerConcurrency::registrationsOfOneAddressAtOnce_data()
{
    QTest::addColumn<bool>("sameEmail");
    QTest::newRow("one e-mail") << true;
    QTest::newRow("one telephone") << false;
}

void TestServerConcurrency::registrationsOfOneAddressAtOnce()
{
    QFETCH(bool, sameEmail);
    const auto server = fileServer();
    QList<Call> calls;
    for (int i = 0; i < 4; ++i) {
        // With sameEmail the four share one e-mail and have phones ending 100 to 103; otherwise
        // the e-mails differ and all share the phone ending 100.
        const QString email = sameEmail ? u"same@example.test"_s : u"user%1@example.test"_s.arg(i);
        const QString phone = sameEmail ? u"+96394400010%1"_s.arg(i) : u"+963944000100"_s;
        calls.append({"POST", u"/auth/register"_s, registration(email, phone)});
    }
    const QList<int> statuses = sendAtOnce(*server, {}, calls);
    // One registration wins, the other three are refused as validation errors, and the users table
    // holds only the winner.
    QCOMPARE(statuses.count(201), 1);
    QCOMPARE(statuses.count(422), 3);
    QCOMPARE(server->db().scalar(u"SELECT COUNT(*) FROM users"_s).toInt(), 1);
}

void TestServerConcurrency::writeThatCannotGetTheLockAsksToRetry()
{
    // A 300 ms write wait makes the refused write below answer quickly.
    const auto server = fileServer(std::chrono::milliseconds(300));
    ServerFixture::Account account = server->registerAccount();

    // Another program holds the write lock of the same file.
    {
        // A second, separately named connection to the same file, standing in for another program.
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
        other.setDatabaseName(QDir(server->dataDir()).filePath(u"practice.sqlite"_s));
        QVERIFY(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock at once and holds it until the rollback below.
        QVERIFY(lock.exec(u"BEGIN IMMEDIATE"_s));

        const HttpResult refused = account.http->post(u"/patients"_s, {{u"name"_s, u"Waits"_s}});
        QCOMPARE(refused.status, 503);
        QCOMPARE(refused.at(u"code"_s).toString(), u"server_busy"_s);
        // The reply asks the client to retry after one second.
        QCOMPARE(refused.retryAfter, "1"_ba);
        // Reads go on meanwhile.
        QCOMPARE(account.http->get(u"/patients"_s).status, 200);

        QVERIFY(lock.exec(u"ROLLBACK"_s));
    }
    // Runs only after the block has destroyed the query and connection object, since a named
    // connection still in use cannot be removed cleanly.
    QSqlDatabase::removeDatabase(u"other"_s);
    // Once the lock is released the same write succeeds, so the 503 came from the lock alone.
    QCOMPARE(account.http->post(u"/patients"_s, {{u"name"_s, u"Added"_s}}).status, 201);
}

QTEST_GUILESS_MAIN(TestServerConcurrency)
#include "tst_server_concurrency.moc"
