#pragma once

// What the list benchmarks of the patient file add to those of every long list
// (../support/list_bench.h: medians, layouts settled, the program's look): a client that answers
// each path from bytes it holds (large replies parsed on a worker thread, as the real one does),
// the peak memory of a stretch of the run, the longest time the event loop was kept from an event
// and growth exponents.

#include "../support/list_bench.h"
#include "core/network/http_client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>

namespace ListBench {

// Answers every read from the bytes held for its path (an empty list for any other path),
// unwrapping the envelope; replies over 256 KiB are parsed off the interface thread, as the
// server client parses them.
class RoutedBytesClient final : public HttpClient
{
public:
    QHash<QString, QByteArray> replies;

    QCoro::Task<QJsonValue> get(QString path, GetOptions) override
    {
        const QByteArray bytes = replies.value(path, QByteArrayLiteral("{\"data\":[]}"));
        QJsonValue parsed;
        if (bytes.size() < 256 * 1024)
            parsed = parse(bytes);
        else
            parsed = co_await QtConcurrent::run(&RoutedBytesClient::parse, bytes);
        co_return parsed;
    }
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonValue>) override { co_return {}; }
    QCoro::Task<QJsonValue> put(QString, QJsonValue) override { co_return {}; }
    QCoro::Task<QJsonValue> deleteResource(QString) override { co_return {}; }
    QCoro::Task<QJsonValue> upload(QString, QString) override { co_return {}; }

    static QJsonValue parse(const QByteArray &bytes)
    {
        return QJsonDocument::fromJson(bytes).object().value(QLatin1StringView("data"));
    }
};

// The process as the program sets it up: offscreen, and with the program's one heap (see
// host/linux/main.cpp), before any thread allocates.
inline void setUp()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useOneHeap();
}

inline double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs the event loop until `done` holds; false when `limitMs` passed first.
template<typename Done>
bool spinUntil(Done done, int limitMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    settleLayouts();
    return true;
}

// The process's peak resident memory since the last reset, in MiB (Linux: VmHWM, reset through
// clear_refs).
inline void resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

inline double peakMemoryMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

inline double memoryNowMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The slope of log(cost) against log(rows): 1 is linear.
inline double growthExponent(const std::vector<double> &rows, const std::vector<double> &costs)
{
    const size_t n = std::min(rows.size(), costs.size());
    if (n < 2)
        return NAN;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double x = std::log(rows[i]), y = std::log(std::max(costs[i], 1e-6));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

// The longest time the interface thread kept an event waiting: another thread posts a ping every
// 5 ms and the interface thread notes how long each waited before it was handled. A window whose
// longest wait stays under 100 ms answers input within 100 ms.
class EventLoopWatch final : public QObject
{
public:
    EventLoopWatch()
    {
        m_pinger = QThread::create([this] {
            while (!m_stop.load()) {
                auto *ping = new Ping;
                ping->sent.start();
                QCoreApplication::postEvent(this, ping);
                QThread::msleep(5);
            }
        });
        m_pinger->start();
    }
    ~EventLoopWatch() override
    {
        m_stop = true;
        m_pinger->wait();
        delete m_pinger;
        QCoreApplication::removePostedEvents(this);
    }
    // The longest wait since the last reset, in milliseconds.
    double longestMs() const { return m_longest; }
    void reset() { m_longest = 0; }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() != pingType)
            return QObject::event(event);
        m_longest = std::max(m_longest, msSince(static_cast<Ping *>(event)->sent));
        return true;
    }

private:
    static constexpr QEvent::Type pingType = QEvent::Type(QEvent::User + 77);
    struct Ping final : QEvent
    {
        Ping()
            : QEvent(pingType)
        {}
        QElapsedTimer sent;
    };
    QThread *m_pinger = nullptr;
    std::atomic<bool> m_stop{false};
    double m_longest = 0;
};

} // namespace ListBench

#include <QProcess>

namespace ListBench {

// Each size runs in a process of its own (this program again, with `--one` and the size's
// arguments), so that its peak memory is its own and one that runs past its limit ends alone.
// The child prints its report line, and a line "@ <cost> <cost> ..." that the parent reads
// for the growth exponents. Returns the costs, empty when the child failed or was cut short.
inline std::vector<double> runChild(const QStringList &arguments, int limitSeconds)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--one")} + arguments);
    if (!child.waitForFinished((limitSeconds + 60) * 1000)) {
        child.kill();
        child.waitForFinished();
    }
    std::vector<double> costs;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("@ ")) {
            for (const QByteArray &cost : line.mid(2).split(' '))
                costs.push_back(cost.toDouble());
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    std::fflush(stdout);
    return costs;
}

// In a child: when the size has not finished within the limit, reports what it reached and ends
// the process (the interface thread may be inside one long layout, so this is a thread of its
// own). `report` runs on that thread and must only read plain values.
template<typename Report>
void watchdog(int limitSeconds, Report report)
{
    auto *thread = QThread::create([limitSeconds, report] {
        QThread::sleep(limitSeconds);
        report();
        std::fflush(stdout);
        std::_Exit(2);
    });
    thread->start();
}

} // namespace ListBench
