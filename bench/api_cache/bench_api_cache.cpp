// The read cache against the floor: reading and writing the same bytes with plain file calls.
//
//   build/<dir>/bench/api_cache_bench [rounds]
//
// For a 2 KB and a 200 KB reply it times, per call: a read served from the cache while offline
// (ApiClient::get), a cache write of a reply as the client makes it (ApiCache::writeReply: the
// window's thread only hands the bytes over), the same write until its file is in place, and a
// plain QFile read and write of the cache file's bytes; also a read followed by the JSON parse,
// and a QSaveFile write. Prints the median of the rounds and the ratio to each floor.
#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/connectivity_source.h"
#include "core/offline/offline_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The network is never reachable, so the probe never turns the client back online mid-run.
class Unreachable final : public ConnectivitySource
{
public:
    QCoro::Task<QStringList> interfaceKinds() override { co_return QStringList{u"none"_s}; }
    QCoro::Task<void> watchInterfaces() override { co_return; }
    void unwatchInterfaces() override {}
    QCoro::Task<bool> resolves(QString, std::chrono::milliseconds) override { co_return false; }
};

QJsonArray patientsOfSize(qsizetype bytes)
{
    QJsonArray list;
    for (int id = 1; QJsonDocument(list).toJson(QJsonDocument::Compact).size() < bytes; ++id) {
        list.append(QJsonObject{{u"id"_s, id},
                                {u"name"_s, QString(u"مريض رقم "_s + QString::number(id))},
                                {u"phone"_s, QString(u"+9639440000"_s + QString::number(id % 100))},
                                {u"age"_s, 20 + id % 60},
                                {u"gender"_s, id % 2 ? u"male"_s : u"female"_s}});
    }
    return list;
}

// Nanoseconds per call, the median of the rounds.
double perCall(int rounds, int calls, const std::function<void(int)> &run)
{
    std::vector<double> samples;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        run(calls);
        samples.push_back(double(clock.nsecsElapsed()) / calls);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

QCoro::Task<void> offlineReads(ApiClient *api, int calls)
{
    for (int i = 0; i < calls; ++i) {
        const QJsonValue value = co_await api->get(u"/patients"_s);
        Q_UNUSED(value);
    }
}

// Each write handed over and then waited for, so the file is in place when the next one starts.
QCoro::Task<void> cacheWrites(ApiCache *cache, QString key, QJsonValue data, int calls)
{
    for (int i = 0; i < calls; ++i)
        co_await cache->write(key, data);
}

// Waits until every write handed over is done (the read of the key waits for its last write).
void drain(ApiCache *cache, const QString &key)
{
    QCoro::waitFor(cache->read(key));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QTemporaryDir documents;

    auto *offline = new OfflineController(std::make_unique<Unreachable>(), u"localhost"_s);
    ApiClient api(std::make_unique<ApiCache>(documents.path()), offline);
    QCoro::waitFor(api.cache()->init());
    offline->markOffline();

    std::printf("%-8s %-22s %12s %12s %8s\n", "reply", "operation", "cache ns", "floor ns", "ratio");
    for (const qsizetype size : {qsizetype(2 * 1024), qsizetype(200 * 1024)}) {
        const QJsonArray data = patientsOfSize(size);
        const QString key = ApiCache::key(u"/patients", {}, std::nullopt);
        const QString path = api.cache()->folder() + u'/' + ApiCache::fileName(key);
        QCoro::waitFor(api.cache()->write(key, data));
        QFile stored(path);
        stored.open(QIODevice::ReadOnly);
        const QByteArray bytes = stored.readAll();
        stored.close();
        const int calls = size < 10 * 1024 ? 2000 : 100;

        const double read = perCall(rounds, calls, [&](int n) {
            QCoro::waitFor(offlineReads(&api, n));
        });
        const double readFloor = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                const QByteArray content = file.readAll();
                Q_UNUSED(content);
            }
        });
        const double parseFloor = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i) {
                QFile file(path);
                file.open(QIODevice::ReadOnly);
                const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
                Q_UNUSED(document);
            }
        });
        const QByteArray body = QJsonDocument(QJsonObject{{u"data"_s, data}})
                                    .toJson(QJsonDocument::Compact);
        const double handOver = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i)
                api.cache()->writeReply(key, body, data);
        });
        drain(api.cache(), key);
        const double write = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i)
                api.cache()->writeReply(key, body, data);
            drain(api.cache(), key);
        });
        const double writeValue = perCall(rounds, calls, [&](int n) {
            QCoro::waitFor(cacheWrites(api.cache(), key, data, n));
        });
        const double writeFloor = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i) {
                QFile file(path);
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write(bytes);
            }
        });
        const double safeWriteFloor = perCall(rounds, calls, [&](int n) {
            for (int i = 0; i < n; ++i) {
                QSaveFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                file.commit();
            }
        });

        const QByteArray label = QByteArray::number(bytes.size() / 1024) + " KB";
        std::printf("%-8s %-22s %12.0f %12.0f %8.2f\n",
                    label.constData(),
                    "offline read (get)",
                    read,
                    readFloor,
                    read / readFloor);
        std::printf("%-8s %-22s %12.0f %12.0f %8.2f\n",
                    label.constData(),
                    "read (vs read+parse)",
                    read,
                    parseFloor,
                    read / parseFloor);
        const auto line = [&](const char *what, double ours, double floor) {
            std::printf("%-8s %-22s %12.0f %12.0f %8.2f\n",
                        label.constData(),
                        what,
                        ours,
                        floor,
                        ours / floor);
        };
        line("reply write, handed", handOver, writeFloor);
        line("reply write, all done", write, writeFloor);
        line("value write (vs plain)", writeValue, writeFloor);
        line("reply write vs QSaveFile", write, safeWriteFloor);
    }
    return 0;
}
