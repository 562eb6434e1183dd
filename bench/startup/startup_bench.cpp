// Start-up of the program against a bare Qt window (with and without one label), on the offscreen
// platform: the time from process start to the first frame on screen (the splash), to the first
// frame of the sign-in page (painted whole), and the peak memory at that moment (VmHWM) and half a
// second later. The program runs with a temporary home (first start: no preferences, no token)
// against the local practice server on a loopback port, never the built-in public server. Prints
// medians, bests and ratios.
//
//   startup_bench [runs] [build folder]      (default 15 runs, this build)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Run
{
    double firstFrame = -1; // ms to "frame-on-screen"
    double signIn = -1;     // ms to "signin-frame" (the program only)
    double peakMiB = -1;    // VmHWM when the last awaited line came
    double settledMiB = -1; // VmHWM half a second later, once the page has its pictures
};

double peakOf(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Runs `program` until it printed every line of `until`, then ends it.
Run measure(const QString &program,
            const QStringList &arguments,
            const QProcessEnvironment &env,
            const QList<QByteArray> &until,
            int settleMs = 0)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    Run run;
    while (process.waitForReadyRead(30000)) {
        seen += process.readAllStandardOutput();
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (run.firstFrame < 0 && seen.contains("frame-on-screen"))
            run.firstFrame = now;
        if (run.signIn < 0 && seen.contains("signin-frame"))
            run.signIn = now;
        if (std::all_of(until.begin(), until.end(), [&](const QByteArray &line) {
                return seen.contains(line);
            })) {
            run.peakMiB = peakOf(process.processId());
            if (settleMs > 0) {
                process.waitForFinished(settleMs);
                run.settledMiB = peakOf(process.processId());
            }
            break;
        }
    }
    process.kill();
    process.waitForFinished(30000);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const QString build = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                   : QStringLiteral(QUILLARA_BINARY_DIR);
    const QString quillara = build + u"/quillara"_s;
    const QString bare = build + u"/bench/bare_window"_s;
    const QString serverProgram = build + u"/quillara-server"_s;
    for (const QString &program : {quillara, bare, serverProgram}) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "missing %s\n", qPrintable(program));
            return 1;
        }
    }

    QTemporaryDir serverData;
    QProcess server;
    server.start(serverProgram,
                 {u"--port"_s,
                  u"0"_s,
                  u"--db"_s,
                  u":memory:"_s,
                  u"--data-dir"_s,
                  serverData.path(),
                  u"--seed-demo"_s,
                  u"--demo-password"_s,
                  u"bench-password-1"_s});
    if (!server.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the practice server did not start\n");
        return 1;
    }
    const QString line = QString::fromUtf8(server.readLine()).trimmed();
    const QString apiBase = line.mid(line.indexOf(u"listening on "_s) + 13);

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // A home of its own for every run of the program: a first start.
    const auto programEnv = [&](const QTemporaryDir &home) {
        QProcessEnvironment env = base;
        env.insert(u"QUILLARA_TEST_TRACE"_s, u"1"_s);
        env.insert(u"QUILLARA_TEST_TRACE_KEEP"_s, u"1"_s);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
        QDir().mkpath(home.filePath(u"config/Quillara"_s));
        QFile ini(home.filePath(u"config/Quillara/Quillara.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[General]\napi_base=" + apiBase.toUtf8() + "\n");
        return env;
    };
    const QList<QByteArray> programUntil{"frame-on-screen", "signin-frame"};
    const QList<QByteArray> bareUntil{"frame-on-screen"};
    const QStringList stay{u"--stay"_s};
    const QStringList labelStay{u"--label"_s, u"--stay"_s};

    // One warm-up run each, so both start from a warm file cache.
    {
        QTemporaryDir home;
        measure(quillara, {}, programEnv(home), programUntil);
        measure(bare, stay, base, bareUntil);
    }

    std::vector<double> splash, signIn, programPeak, programSettled, floor, floorPeak, labelled,
        labelledPeak;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        const Run p = measure(quillara, {}, programEnv(home), programUntil, 500);
        const Run b = measure(bare, stay, base, bareUntil);
        const Run l = measure(bare, labelStay, base, bareUntil);
        if (p.firstFrame < 0 || p.signIn < 0 || b.firstFrame < 0 || l.firstFrame < 0) {
            std::fprintf(stderr, "run %d did not reach its frames\n", i + 1);
            return 1;
        }
        splash.push_back(p.firstFrame);
        signIn.push_back(p.signIn);
        programPeak.push_back(p.peakMiB);
        programSettled.push_back(p.settledMiB);
        floor.push_back(b.firstFrame);
        floorPeak.push_back(b.peakMiB);
        labelled.push_back(l.firstFrame);
        labelledPeak.push_back(l.peakMiB);
    }
    server.terminate();
    server.waitForFinished(5000);

    const double bareLabel = median(labelled);
    std::printf("start-up, %d runs each (offscreen, temporary home, local practice server)\n", runs);
    std::printf("  quillara first frame (splash)  median %7.1f ms   best %7.1f ms\n",
                median(splash),
                best(splash));
    std::printf("  quillara first sign-in frame   median %7.1f ms   best %7.1f ms\n",
                median(signIn),
                best(signIn));
    std::printf("  bare window                    median %7.1f ms   best %7.1f ms\n",
                median(floor),
                best(floor));
    std::printf("  bare + label                   median %7.1f ms   best %7.1f ms\n",
                bareLabel,
                best(labelled));
    std::printf("  peak memory: quillara at sign-in %.1f MiB (%.1f MiB half a second later), bare "
                "%.1f MiB, bare + label %.1f MiB\n",
                median(programPeak),
                median(programSettled),
                median(floorPeak),
                median(labelledPeak));
    std::printf("  ratio splash / bare + label (medians)   %.2f\n", median(splash) / bareLabel);
    std::printf("  ratio sign-in / bare + label (medians)  %.2f\n", median(signIn) / bareLabel);
    std::printf("  ratio peak memory / bare + label        %.2f\n",
                median(programPeak) / median(labelledPeak));
    std::printf("  (against the bare window without a label: %.2f, %.2f, %.2f)\n",
                median(splash) / median(floor),
                median(signIn) / median(floor),
                median(programPeak) / median(floorPeak));
    return 0;
}
