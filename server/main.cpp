// quillara-server: the local practice-management server (JSON over HTTP, SQLite storage).
//
// Usage:
//   quillara-server [--host ADDRESS] [--port N] [--db PATH] [--data-dir DIR] [--settings FILE]
//                   [--feed FILE] [--seed-demo [--demo-password TEXT] [--seed N]]
//
//   --host ADDRESS   address to listen on; default 127.0.0.1
//   --port N         port; 0 (the default) picks a free one
//   --db PATH        SQLite database file, created and migrated at start; ":memory:" keeps
//                    everything in memory for the run (default: quillara.sqlite in the data dir)
//   --data-dir DIR   folder for uploaded pictures (and the default database); default
//                    ./quillara-data. Its "feed" folder holds the home feed's pictures, served
//                    at /feed/<name>
//   --feed FILE      JSON file of the home feed answered at /api/home (ads, news, exchange
//                    rates and their switches; see server/src/home_feed.h for its form).
//                    Default: feed/feed.json of the data folder when it exists, else no feed
//   --settings FILE  JSON object with the public settings answered at /api/lookups/settings
//                    (app_version, app_update_url, support_phone, admin_contact_phone,
//                    ai_enabled, ads_enabled, news_enabled, rates_enabled); missing keys keep
//                    their defaults, extra keys are passed on
//   --seed-demo      on a database without accounts, add the demo practice (patients,
//                    treatments, bookings, invoices, payments, lab bills, expenses); without
//                    --feed, also write the demo feed into the data folder when it has none
//   --demo-password  the demo accounts' password; without it one is generated and printed once
//   --seed N         seed of the demo data (default 1): the same seed gives the same practice
//
// Standard output, line by line, flushed at once:
//   listening on http://127.0.0.1:PORT/api        <- always the first line
//   demo account: demo@quillara.test / +963944000001
//   demo account without a completed profile: new@quillara.test
//   demo password: TEXT                           <- only when it was generated
// Errors go to standard error, and the exit status is 1.
//
// From a test or script (QProcess): start with {"--port", "0", "--db", ":memory:", "--data-dir",
// <temporary folder>, "--seed-demo", "--demo-password", <password>}, wait for readyReadStandardOutput
// and read the first line; the base address is everything after "listening on ". The server
// stops on SIGTERM/SIGINT (QProcess::terminate()). Tests can link `quillara_server_process`
// (tests/server/practice_server_process.h), which does all of this and knows the demo accounts.
#include "credentials.h"
#include "demo_seeder.h"
#include "home_feed.h"
#include "practice_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Quits the event loop on SIGTERM and SIGINT, so the database is closed cleanly.
void quitOnSignals(QCoreApplication &app)
{
    if (::pipe(signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
}

int fail(const QString &message)
{
    QTextStream(stderr) << "quillara-server: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    Database::configureEngine();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"quillara-server"_s);
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The local practice-management server of Quillara."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption host(u"host"_s,
                                  u"Address to listen on."_s,
                                  u"address"_s,
                                  u"127.0.0.1"_s);
    const QCommandLineOption port(u"port"_s, u"Port; 0 picks a free one."_s, u"n"_s, u"0"_s);
    const QCommandLineOption db(u"db"_s, u"SQLite database file, or :memory:."_s, u"path"_s);
    const QCommandLineOption dataDir(u"data-dir"_s,
                                     u"Folder for uploaded files."_s,
                                     u"dir"_s,
                                     u"quillara-data"_s);
    const QCommandLineOption settings(u"settings"_s,
                                      u"JSON file with the public settings."_s,
                                      u"file"_s);
    const QCommandLineOption feed(u"feed"_s, u"JSON file of the home feed."_s, u"file"_s);
    const QCommandLineOption seedDemo(u"seed-demo"_s,
                                      u"Add the demo practice to an empty database."_s);
    const QCommandLineOption demoPassword(u"demo-password"_s,
                                          u"Password of the demo accounts."_s,
                                          u"text"_s);
    const QCommandLineOption seed(u"seed"_s, u"Seed of the demo data."_s, u"n"_s, u"1"_s);
    parser.addOptions({host, port, db, dataDir, settings, feed, seedDemo, demoPassword, seed});
    parser.process(app);

    ServerConfig config;
    config.dataDir = QDir(parser.value(dataDir)).absolutePath();
    if (!QDir().mkpath(config.dataDir))
        return fail(u"cannot create the data folder %1"_s.arg(config.dataDir));
    config.databasePath = parser.isSet(db) ? parser.value(db)
                                           : QDir(config.dataDir).filePath(u"quillara.sqlite"_s);

    if (parser.isSet(settings)) {
        QFile file(parser.value(settings));
        if (!file.open(QIODevice::ReadOnly))
            return fail(u"cannot read the settings file %1"_s.arg(file.fileName()));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return fail(u"the settings file %1 is not a JSON object"_s.arg(file.fileName()));
        config.publicSettings = document.object();
    }

    if (parser.isSet(feed)) {
        config.feedPath = parser.value(feed);
    } else {
        const QString folder = HomeFeed::imageFolder(config.dataDir);
        const QString demoFeed = QDir(folder).filePath(u"feed.json"_s);
        if (parser.isSet(seedDemo) && !QFile::exists(demoFeed)) {
            try {
                DemoSeeder::writeDemoFeed(folder);
            } catch (const std::exception &error) {
                return fail(QString::fromUtf8(error.what()));
            }
        }
        if (QFile::exists(demoFeed))
            config.feedPath = demoFeed;
    }

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    bool seedOk = false;
    const quint32 seedValue = parser.value(seed).toUInt(&seedOk);
    const QHostAddress address(parser.value(host));
    if (!portOk || portNumber > 65535)
        return fail(u"--port needs a number from 0 to 65535"_s);
    if (!seedOk)
        return fail(u"--seed needs a whole number"_s);
    if (address.isNull())
        return fail(u"--host needs an IP address"_s);

    std::unique_ptr<PracticeServer> server;
    try {
        server = std::make_unique<PracticeServer>(config);
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }

    QString generatedPassword;
    std::optional<DemoSeeder::DemoAccounts> demo;
    if (parser.isSet(seedDemo) && DemoSeeder::hasNoAccounts(server->database())) {
        QString password = parser.value(demoPassword);
        if (password.isEmpty())
            password = generatedPassword = Credentials::newReadablePassword();
        try {
            demo = DemoSeeder::seedDemo(server->database(),
                                        password,
                                        seedValue,
                                        server->config().passwordIterations);
        } catch (const std::exception &error) {
            return fail(QString::fromUtf8(error.what()));
        }
    }

    const quint16 bound = server->start(address, static_cast<quint16>(portNumber));
    if (bound == 0)
        return fail(u"cannot listen on %1:%2"_s.arg(address.toString()).arg(portNumber));

    // One write, so a reader that has the first line has the demo lines as well.
    QString banner = u"listening on http://%1:%2/api\n"_s.arg(address.toString()).arg(bound);
    if (demo) {
        banner += u"demo account: "_s + demo->email + u" / "_s + demo->phone + u'\n';
        banner += u"demo account without a completed profile: "_s + demo->incompleteEmail + u'\n';
        if (!generatedPassword.isEmpty())
            banner += u"demo password: "_s + generatedPassword + u'\n';
    }
    const QByteArray bannerBytes = banner.toUtf8();
    std::fwrite(bannerBytes.constData(), 1, static_cast<size_t>(bannerBytes.size()), stdout);
    std::fflush(stdout);

    quitOnSignals(app);
    const int status = QCoreApplication::exec();
    server.reset();
    return status;
}
