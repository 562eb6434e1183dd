#pragma once

// What the benchmarks of the long lists share: each size is measured in a process of its own
// (this program started again), so that the peak memory of one size is not that of the last, and
// the floor (parsing the same reply alone) in another, beside it. A child prints "name value"
// lines; the parent gathers them.
//
//     if (const auto child = ListBench::childMode(argc, argv))  // "--child <mode> <file> <runs>"
//         return runChild(*child);                               // prints ListBench::put(...)
//     const ListBench::Figures f = ListBench::runChild(u"screen"_s, file, runs);
//     f.value("first")
//
// The first frame is timed from the reply: the page is made and shown while its read is held
// (BytesClient::holding), then the reply is let go and the clock runs until the page is painted.

#include "core/network/http_client.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <QCoroSignal>
#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ListBench {

// One heap for every thread, as the program keeps it (see host/linux/main.cpp): the long replies
// read on the thread pool reuse what was freed. Called first in main, before any thread allocates.
inline void useOneHeap()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

// Lets a held read go on.
class Gate final : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void opened();
};

// Answers every read from the bytes it holds, unwrapping the envelope as the server client does:
// at once, or, while `holding`, when release() is called (a page shown before its reply comes).
class BytesClient final : public HttpClient
{
public:
    QByteArray bytes;
    bool holding = false;

    void release()
    {
        holding = false;
        Q_EMIT m_gate.opened();
    }

    QCoro::Task<QJsonValue> get(QString, GetOptions) override
    {
        if (holding)
            co_await qCoro(&m_gate, &Gate::opened);
        co_return QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data"));
    }
    QCoro::Task<QJsonValue> post(QString, std::optional<QJsonValue>) override { co_return {}; }
    QCoro::Task<QJsonValue> put(QString, QJsonValue) override { co_return {}; }
    QCoro::Task<QJsonValue> deleteResource(QString) override { co_return {}; }
    QCoro::Task<QJsonValue> upload(QString, QString) override { co_return {}; }

private:
    Gate m_gate;
};

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A long reply is read on the thread pool, and its load goes on here once the records are posted
// back: waits for every such read and hands its result over, until no read is left running.
// QThreadPool::waitForDone() would also end the pool's threads, so that every read started a
// thread anew; the program's pool keeps its threads between reads, and so does this wait.
inline void finishReads()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    do {
        while (pool->activeThreadCount() > 0)
            QThread::yieldCurrentThread();
        QCoreApplication::sendPostedEvents();
    } while (pool->activeThreadCount() > 0);
}

inline void settleLayouts()
{
    for (int round = 0; round < 4; ++round) {
        finishReads();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents();
    }
}

// The frame a settled page leaves, as the window paints it at its next update. settleLayouts()
// hands the window's update request over with everything else posted, so what is left here is
// only what is still to paint: a repaint() of the window after it would paint every widget of
// the frame a second time, which the program never does.
inline void paintFrame(QWidget &window)
{
    QCoreApplication::sendPostedEvents(&window, QEvent::UpdateRequest);
}

// The fonts, pictures and theme of the program, as a page is shown with them.
inline void setUpLook(const char *sourceDir)
{
    const QDir fonts(QString::fromUtf8(sourceDir) + QStringLiteral("/assets/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QString::fromUtf8(sourceDir) + QStringLiteral("/assets"));
    AppTheme::apply(ThemeMode::Light);
}

// The most memory this process has held (VmHWM), in MiB.
inline double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The slope of log(cost) against log(rows): 1 is linear.
inline double exponent(const std::vector<std::pair<double, double>> &points)
{
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(points.size());
    for (const auto &[rows, cost] : points) {
        const double x = std::log(rows);
        const double y = std::log(std::max(cost, 1e-6));
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

struct Child
{
    QString mode;
    QString file;
    int runs = 1;
};

inline std::optional<Child> childMode(int argc, char **argv)
{
    if (argc < 5 || QByteArray(argv[1]) != "--child")
        return std::nullopt;
    return Child{QString::fromLocal8Bit(argv[2]),
                 QString::fromLocal8Bit(argv[3]),
                 std::max(1, atoi(argv[4]))};
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One figure of a child, for its parent.
inline void put(const char *name, double value)
{
    std::printf("%s %.6f\n", name, value);
    std::fflush(stdout);
}

using Figures = QHash<QString, double>;

// Runs this program again as a child on `file`; its figures, or none when it failed.
inline Figures runChild(const QString &mode, const QString &file, int runs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, file, QString::number(runs)});
    child.waitForFinished(-1);
    Figures figures;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(mode));
        return figures;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 2)
            figures.insert(QString::fromLatin1(parts[0]), parts[1].toDouble());
    }
    return figures;
}

// The reply written where the children read it.
inline QString writeReply(QTemporaryFile &file, const QByteArray &bytes)
{
    file.open();
    file.write(bytes);
    file.flush();
    return file.fileName();
}

// One size measured: the floor's figures ("parse", "peak") and the page's ("first", "reload",
// "scroll", "peak", "widgets").
struct Size
{
    int rows = 0;
    qsizetype bytes = 0;
    Figures floor;
    Figures page;
};

inline void printTable(const std::vector<Size> &sizes)
{
    std::printf("%7s %10s | %9s | %11s %7s | %11s %7s | %9s | %9s %9s | %8s\n",
                "rows",
                "bytes",
                "parse ms",
                "1st frame",
                "x parse",
                "reload ms",
                "x parse",
                "scroll ms",
                "peak MiB",
                "floor",
                "widgets");
    for (const Size &size : sizes) {
        const double parse = size.floor.value(QStringLiteral("parse"));
        const double first = size.page.value(QStringLiteral("first"));
        const double reload = size.page.value(QStringLiteral("reload"));
        std::printf(
            "%7d %10lld | %9.2f | %11.2f %7.2f | %11.2f %7.2f | %9.3f | %9.1f %9.1f | %8.0f\n",
            size.rows,
            qlonglong(size.bytes),
            parse,
            first,
            parse > 0 ? first / parse : 0,
            reload,
            parse > 0 ? reload / parse : 0,
            size.page.value(QStringLiteral("scroll")),
            size.page.value(QStringLiteral("peak")),
            size.floor.value(QStringLiteral("peak")),
            size.page.value(QStringLiteral("widgets")));
    }
    const auto k = [&sizes](bool floor, const char *name) {
        std::vector<std::pair<double, double>> points;
        for (const Size &size : sizes)
            points.emplace_back(size.rows,
                                (floor ? size.floor : size.page).value(QString::fromLatin1(name)));
        return exponent(points);
    };
    std::printf("growth exponent k, %d to %d rows: parse %.2f | first frame %.2f | reload %.2f | "
                "scroll step %.2f | peak memory %.2f (floor %.2f)\n",
                sizes.front().rows,
                sizes.back().rows,
                k(true, "parse"),
                k(false, "first"),
                k(false, "reload"),
                k(false, "scroll"),
                k(false, "peak"),
                k(true, "peak"));
}

} // namespace ListBench
