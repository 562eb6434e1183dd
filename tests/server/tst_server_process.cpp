// The quillara-server program as scripts and the client's integration tests start it: the
// first output line, the demo practice and its money and feed, its seed, the printed password
// and the settings file.
#include "practice_server_process.h"
#include "server_fixture.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A started server and what it printed before it began to answer.
struct Started
{
    // Owns the running server process; start() fills it together with base and lines.
    std::unique_ptr<QProcess> process;
    QUrl base;
    QStringList lines;
};

// Hands PracticeServerProcess::launch pointers to the struct's own base and lines, so that call
// fills both while it returns the process.
Started start(const QStringList &arguments)
{
    Started started;
    started.process = PracticeServerProcess::launch(arguments, &started.base, &started.lines);
    return started;
}

// Terminates the server and waits up to 10000 ms for it to end, expecting a normal exit. QVERIFY
// and QCOMPARE return only from this helper, so after a failed check the calling test still goes
// on, though QTest records the failure.
void stop(Started &started)
{
    started.process->terminate();
    QVERIFY(started.process->waitForFinished(10000));
    QCOMPARE(started.process->exitStatus(), QProcess::NormalExit);
}

// Lists up to 100 patients sorted by created_at ascending with an empty search. Each entry is the
// name and phone joined by one space, so a row with name "A" and phone "+1" gives "A +1". The
// fixed sort lets sameSeedSameData compare lists from separate runs entry by entry.
QStringList patientNames(HttpSession &http)
{
    QStringList names;
    for (const QJsonValue &row :
         http.get(u"/patients?search=&sort=created_at&order=asc&per_page=100"_s).data().toArray())
        names.append(row[u"name"_s].toString() + u' ' + row[u"phone"_s].toString());
    return names;
}

} // namespace

// Each private slot is one test case that QTest runs in turn.
class TestServerProcess final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void demoPractice();
    void demoMoneyAndFeed();
    void sameSeedSameData();
    void generatedPasswordShownOnce();
    void settingsFile();
};

void TestServerProcess::demoPractice()
{
    PracticeServerProcess::Options options;
    options.seed = 7;
    PracticeServerProcess server(options);
    // On failure, the server's collected output lines are joined into the message.
    QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
    QVERIFY(
        !server.output().join(u'\n').contains(PracticeServerProcess::demoPassword())); // not echoed

    HttpSession http(server.baseUrl());
    const HttpResult login = http.post(u"/auth/login"_s,
                                       {{u"password"_s, PracticeServerProcess::demoPassword()},
                                        {u"email"_s, PracticeServerProcess::demoEmail()}});
    QCOMPARE(login.status, 200);
    QCOMPARE(login.at(u"data.user.profile_completed"_s), QJsonValue(true));
    // The currency list must match exactly and in this order; {"SYP","USD"} would fail.
    QCOMPARE(login.at(u"data.user.clinics[0].currencies"_s).toArray(),
             (QJsonArray{u"USD"_s, u"SYP"_s}));
    // The token is stored on the session before the calls below that need a logged-in user.
    http.token = login.at(u"data.token"_s).toString();

    const QStringList names = patientNames(http);
    // Accepts 35 to 45 patients inclusive. Only one page of at most 100 is read, so the count
    // printed on failure never goes above 100.
    QVERIFY2(names.size() >= 35 && names.size() <= 45, qPrintable(QString::number(names.size())));
    const HttpResult types = http.get(u"/lookups/treatment-types"_s);
    QString english;
    bool adult = false, child = false;
    // Lowercased English names are joined with a trailing space each, so "Root Canal" becomes
    // "root canal " and the phrase checks below match inside a name. Both audience flags are ORed
    // across all rows.
    for (const QJsonValue &row : types.data().toArray()) {
        english += row[u"name_en"_s].toString().toLower() + u' ';
        adult |= row[u"audience"_s].toString() == u"adult";
        child |= row[u"audience"_s].toString() == u"child";
    }
    QVERIFY(adult && child);
    // Each word only has to appear somewhere in the joined text, so a word can be matched inside a
    // longer name.
    for (const QString &word : {u"root canal"_s,
                                u"endo"_s,
                                u"extraction"_s,
                                u"orthodontics"_s,
                                u"cleaning"_s,
                                u"filling"_s,
                                u"implant"_s,
                                u"prosthodontics"_s,
                                u"whitening"_s})
        QVERIFY2(english.contains(word), qPrintable(word));

    // The window runs from 14 days before today to 28 days after, in yyyy-MM-dd form, and must
    // hold more than 10 appointments.
    const QDate today = QDate::currentDate();
    QUrlQuery window;
    window.addQueryItem(u"from"_s, today.addDays(-14).toString(u"yyyy-MM-dd"_s));
    window.addQueryItem(u"to"_s, today.addDays(28).toString(u"yyyy-MM-dd"_s));
    QVERIFY(http.get(u"/appointments"_s, window).data().toArray().size() > 10);
    QVERIFY(http.get(u"/notifications/unread-count"_s).at(u"data.count"_s).toInteger() > 0);

    // A second session without a token logs in as the other demo user, whose profile must be
    // incomplete.
    HttpSession fresh(server.baseUrl());
    const HttpResult incomplete = fresh.post(u"/auth/login"_s,
                                             {{u"password"_s, PracticeServerProcess::demoPassword()},
                                              {u"email"_s,
                                               PracticeServerProcess::incompleteDemoEmail()}});
    QCOMPARE(incomplete.at(u"data.user.profile_completed"_s), QJsonValue(false));
    server.stop();
}

void TestServerProcess::demoMoneyAndFeed()
{
    // Default options are used here, with no seed set.
    PracticeServerProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.output().join(u'\n')));
    HttpSession http(server.baseUrl());
    http.token = http.post(u"/auth/login"_s,
                           {{u"password"_s, PracticeServerProcess::demoPassword()},
                            {u"email"_s, PracticeServerProcess::demoEmail()}})
                     .at(u"data.token"_s)
                     .toString();

    // Invoices in both currencies, paid, part paid and unpaid.
    QSet<QString> kinds;
    // Each listed patient costs one more request for that patient's invoices.
    for (const QJsonValue &patient : http.get(u"/patients?per_page=100"_s).data().toArray()) {
        const QJsonArray invoices = http.get(u"/patients/%1/invoices"_s.arg(
                                                 patient[u"id"_s].toInteger()))
                                        .data()
                                        .toArray();
        for (const QJsonValue &invoice : invoices) {
            const double paid = invoice[u"paid_amount"_s].toDouble();
            const double remaining = invoice[u"remaining_amount"_s].toDouble();
            // An invoice with remaining exactly 0 counts as paid even if paid_amount is 0.
            // Otherwise a positive paid_amount makes it part paid, else unpaid. For example, a USD
            // invoice with paid 50 and remaining 25 gives "USD part".
            kinds.insert(invoice[u"currency"_s].toString() + u' '
                         + (remaining == 0 ? u"paid"_s
                            : paid > 0     ? u"part"_s
                                           : u"unpaid"_s));
        }
    }
    // All six currency and state pairs must turn up across the patients' invoices.
    for (const QString &kind : {u"USD paid"_s,
                                u"USD part"_s,
                                u"USD unpaid"_s,
                                u"SYP paid"_s,
                                u"SYP part"_s,
                                u"SYP unpaid"_s})
        QVERIFY2(kinds.contains(kind), qPrintable(kind));

    // Payments over the last three months, lab bills at several labs with part settlements,
    // expenses.
    const QDate today = QDate::currentDate();
    // Analytics for the 90 days ending today.
    const HttpResult figures = http.get(
        u"/analytics?from=%1&to=%2"_s.arg(today.addDays(-90).toString(u"yyyy-MM-dd"_s),
                                          today.toString(u"yyyy-MM-dd"_s)));
    const QJsonArray income = figures.at(u"data.income_items"_s).toArray();
    QVERIFY(income.size() > 20);
    // The last entry of income_items must be dated more than 45 days before today.
    QVERIFY(QDate::fromString(income.last()[u"date"_s].toString(), u"yyyy-MM-dd"_s)
            < today.addDays(-45));
    QSet<qint64> labs;
    bool partSettled = false;
    for (const QJsonValue &group : figures.at(u"data.lab_groups"_s).toArray()) {
        labs.insert(group[u"lab_id"_s].toInteger());
        // A lab group counts as part settled only if both paid and remaining are above zero.
        partSettled |= group[u"paid"_s].toDouble() > 0 && group[u"remaining"_s].toDouble() > 0;
    }
    QVERIFY(labs.size() >= 2);
    QVERIFY(partSettled);
    QVERIFY(figures.at(u"data.expense_items"_s).toArray().size() >= 5);
    QVERIFY(figures.at(u"data.income.SYP"_s).toDouble() > 0);
    QVERIFY(figures.at(u"data.income.USD"_s).toDouble() > 0);

    // The feed, with pictures from the server's own data folder.
    const HttpResult home = http.get(u"/home"_s);
    QCOMPARE(home.at(u"data.ads"_s).toArray().size(), 2);
    QCOMPARE(home.at(u"data.news"_s).toArray().size(), 3);
    QCOMPARE(home.at(u"data.rates.currencies"_s).toArray().size(), 4);
    // The image URL is fetched just as the feed gives it, and it must come back as a JPEG.
    const HttpResult picture = http.fetch(home.at(u"data.ads[0].image_url"_s).toString());
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.contentType, "image/jpeg"_ba);
    QVERIFY(QFile::exists(server.dataDir() + u"/feed/feed.json"_s));
}

void TestServerProcess::sameSeedSameData()
{
    // Each call makes its own temporary folder and an in-memory database, so runs share only the
    // seed and password. The login here uses phone, not email. The server is terminated without
    // checking its exit, and the temporary folder is removed when the lambda returns.
    const auto practice = [](const QString &seed) {
        QTemporaryDir data;
        Started server = start({u"--db"_s,
                                u":memory:"_s,
                                u"--data-dir"_s,
                                data.path(),
                                u"--seed-demo"_s,
                                u"--demo-password"_s,
                                u"pw-pw-pw-pw"_s,
                                u"--seed"_s,
                                seed});
        HttpSession http(server.base);
        http.token = http.post(u"/auth/login"_s,
                               {{u"password"_s, u"pw-pw-pw-pw"_s}, {u"phone"_s, u"+963944000001"_s}})
                         .at(u"data.token"_s)
                         .toString();
        const QStringList names = patientNames(http);
        server.process->terminate();
        server.process->waitForFinished(10000);
        return names;
    };
    // Seed 42 must give the same non-empty list twice, and seed 43 a different list.
    const QStringList first = practice(u"42"_s);
    QVERIFY(!first.isEmpty());
    QCOMPARE(practice(u"42"_s), first);
    QVERIFY(practice(u"43"_s) != first);
}

void TestServerProcess::generatedPasswordShownOnce()
{
    QTemporaryDir data;
    const QString db = data.filePath(u"practice.sqlite"_s);
    // The database is a file inside the temporary folder, so the second start below opens the same
    // data.
    Started server = start({u"--db"_s, db, u"--data-dir"_s, data.path(), u"--seed-demo"_s});
    QVERIFY(server.base.isValid());
    QString password;
    for (const QString &line : std::as_const(server.lines)) {
        // 15 is the length of the "demo password: " prefix. If such a line appears more than once,
        // the last one wins.
        if (line.startsWith(u"demo password: "_s))
            password = line.mid(15);
    }
    // A password shorter than 12 characters, or none at all, fails and shows every printed line.
    QVERIFY2(password.size() >= 12, qPrintable(server.lines.join(u'\n')));
    HttpSession http(server.base);
    QCOMPARE(http.post(u"/auth/login"_s,
                       {{u"password"_s, password}, {u"email"_s, u"demo@quillara.test"_s}})
                 .status,
             200);
    stop(server);

    // Started again on the same file: nothing is seeded twice, no password is printed.
    Started again = start({u"--db"_s, db, u"--data-dir"_s, data.path(), u"--seed-demo"_s});
    QVERIFY(again.base.isValid());
    // The password from the first run must still work, even though this run printed none.
    QVERIFY(!again.lines.join(u'\n').contains(u"demo password"_s));
    HttpSession second(again.base);
    const HttpResult login = second.post(u"/auth/login"_s,
                                         {{u"password"_s, password},
                                          {u"email"_s, u"demo@quillara.test"_s}});
    QCOMPARE(login.status, 200);
    second.token = login.at(u"data.token"_s).toString();
    // Exactly one clinic must exist, so the second seeding added none.
    QCOMPARE(second.get(u"/clinics"_s).data().toArray().size(), 1);
    stop(again);
}

void TestServerProcess::settingsFile()
{
    QTemporaryDir data;
    QFile file(data.filePath(u"settings.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file does not set news_enabled, yet the check below expects it to be true.
    file.write(R"({"app_version":"2.0.0","ai_enabled":false,"support_phone":"+963933000000"})");
    file.close();
    Started server = start(
        {u"--db"_s, u":memory:"_s, u"--data-dir"_s, data.path(), u"--settings"_s, file.fileName()});
    QVERIFY(server.base.isValid());
    HttpSession http(server.base);
    const HttpResult settings = http.get(u"/lookups/settings"_s);
    QCOMPARE(settings.at(u"data.app_version"_s).toString(), u"2.0.0"_s);
    QCOMPARE(settings.at(u"data.ai_enabled"_s), QJsonValue(false));
    QCOMPARE(settings.at(u"data.news_enabled"_s), QJsonValue(true));
    stop(server);

    QFile broken(data.filePath(u"broken.json"_s));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // "[1, 2" is JSON cut off before its closing bracket, so it cannot be parsed.
    broken.write("[1, 2");
    broken.close();
    // This run is started with QProcess directly and waited on until it exits. It must end with
    // exit code 1 and mention "settings" on standard error.
    QProcess failing;
    failing.start(PracticeServerProcess::executable(),
                  {u"--db"_s,
                   u":memory:"_s,
                   u"--data-dir"_s,
                   data.path(),
                   u"--settings"_s,
                   broken.fileName()});
    QVERIFY(failing.waitForFinished(10000));
    QCOMPARE(failing.exitCode(), 1);
    QVERIFY(failing.readAllStandardError().contains("settings"));
}

QTEST_GUILESS_MAIN(TestServerProcess)
#include "tst_server_process.moc"
