// Many connections writing to the practice server at once, as a busy practice does: each of N
// clients (its own kept-alive connection on a thread of its own) adds a patient, changes it, takes
// a payment of 0.01 on an invoice of its own, adds an expense and deletes it again, round after
// round, until the time is up (or a million requests have gone). The server runs over a database
// file with the demo practice, on loopback. Prints the answers by status, every 5xx that is not a
// 503 with Retry-After, and the 50th, 99th percentile and largest time of a write.
//
//   practice_server_soak [seconds] [clients]    (default 60 and 50; at most 600 s)

#include "bench_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr long maxRequests = 1'000'000;

struct Tally
{
    std::mutex mutex;
    QMap<int, long> byStatus;
    long unexpected = 0; // 5xx other than 503 with Retry-After, or no answer
    std::vector<qint64> writeNs;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

qint64 idOf(const QByteArray &reply)
{
    return QJsonDocument::fromJson(reply).object()[u"data"_s].toObject()[u"id"_s].toInteger();
}

void runClient(const QUrl &base,
               const DemoSession &session,
               int index,
               const std::atomic<bool> &stop,
               std::atomic<long> &sent,
               Tally &tally)
{
    Client client;
    if (!client.open(base))
        return;
    const QByteArray headers = session.headers() + "Content-Type: application/json\r\n";
    std::vector<qint64> times;
    QMap<int, long> statuses;
    long unexpected = 0;
    QElapsedTimer clock;
    // One write, timed and counted; its reply's body.
    const auto write =
        [&](const QByteArray &method, const QByteArray &path, const QByteArray &body) {
            clock.start();
            const auto [status, reply] = client.send(method, path, headers, body);
            times.push_back(clock.nsecsElapsed());
            ++statuses[status];
            if (status == 0 || (status >= 500 && !(status == 503 && client.lastRetryAfter() > 0)))
                ++unexpected;
            ++sent;
            return std::pair(status, reply);
        };

    const auto [made, patientReply] = write("POST",
                                            "/api/patients",
                                            json({{u"name"_s, u"Soak %1"_s.arg(index)}}));
    const QByteArray patient = QByteArray::number(idOf(patientReply));
    const auto [billed, invoiceReply] = write("POST",
                                              "/api/patients/" + patient + "/invoices",
                                              json({{u"total_amount"_s, 1e9},
                                                    {u"currency"_s, u"USD"_s}}));
    const QByteArray invoice = QByteArray::number(idOf(invoiceReply));
    if (made != 201 || billed != 201)
        return;

    for (int round = 0; !stop && sent < maxRequests; ++round) {
        const auto [added, added_reply]
            = write("POST",
                    "/api/patients",
                    json({{u"name"_s, u"Soak %1.%2"_s.arg(index).arg(round)}, {u"age"_s, 30}}));
        if (added == 201)
            write("PUT",
                  "/api/patients/" + QByteArray::number(idOf(added_reply)),
                  json({{u"name"_s, u"Soak %1.%2 changed"_s.arg(index).arg(round)}}));
        write("POST",
              "/api/invoices/" + invoice + "/payments",
              json({{u"amount"_s, 0.01}, {u"currency"_s, u"USD"_s}}));
        const auto [spent, expense] = write("POST",
                                            "/api/expenses",
                                            json({{u"name"_s, u"Soak"_s},
                                                  {u"amount"_s, 1},
                                                  {u"currency"_s, u"USD"_s},
                                                  {u"date"_s, u"2025-01-01"_s}}));
        if (spent == 201)
            write("DELETE", "/api/expenses/" + QByteArray::number(idOf(expense)), {});
    }
    const std::lock_guard lock(tally.mutex);
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        tally.byStatus[it.key()] += it.value();
    tally.unexpected += unexpected;
    tally.writeNs.insert(tally.writeNs.end(), times.begin(), times.end());
}

} // namespace

int main(int argc, char **argv)
{
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::clamp(atof(argv[1]), 1.0, 600.0) : 60.0;
    const int clients = argc > 2 ? std::clamp(atoi(argv[2]), 1, 200) : 50;
    QTemporaryDir folder;
    Server server;
    if (!start(server, folder.filePath(u"soak.sqlite"_s), folder.path())) {
        std::fprintf(stderr, "the practice server did not start\n");
        return 1;
    }
    Client setup;
    const DemoSession session = setup.open(server.base) ? signInDemo(setup) : DemoSession();
    if (session.token.isEmpty()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    Tally tally;
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> pool;
    for (int i = 0; i < clients; ++i)
        pool.emplace_back(runClient,
                          server.base,
                          session,
                          i,
                          std::cref(stop),
                          std::ref(sent),
                          std::ref(tally));
    while (clock.elapsed() < qint64(seconds * 1000) && sent < maxRequests)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    for (std::thread &thread : pool)
        thread.join();
    const double elapsed = clock.nsecsElapsed() / 1e9;

    std::sort(tally.writeNs.begin(), tally.writeNs.end());
    const auto at = [&tally](double share) {
        if (tally.writeNs.empty())
            return 0.0;
        return tally.writeNs[std::min(tally.writeNs.size() - 1,
                                      size_t(double(tally.writeNs.size()) * share))]
               / 1e6;
    };
    std::printf("%d clients writing for %.1f s: %zu writes, %.0f a second\n",
                clients,
                elapsed,
                tally.writeNs.size(),
                double(tally.writeNs.size()) / elapsed);
    for (auto it = tally.byStatus.cbegin(); it != tally.byStatus.cend(); ++it)
        std::printf("  status %d: %ld\n", it.key(), it.value());
    std::printf("5xx other than 503 with Retry-After (or no answer): %ld\n", tally.unexpected);
    std::printf("write time: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", at(0.5), at(0.99), at(1.0));
    server.process.terminate();
    server.process.waitForFinished(5000);
    return tally.unexpected == 0 ? 0 : 2;
}
