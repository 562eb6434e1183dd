// Time from process start to the first frame on screen, for the program (its root, all plugins)
// and for a bare Qt window (with and without one label), run in turn on the offscreen platform;
// prints the median and the best of each and the ratios of the medians.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Milliseconds until the program printed "frame-on-screen"; negative on failure.
double timeToFirstFrame(const QString &program, const QStringList &arguments = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QUILLARA_TEST_TRACE"_s, u"1"_s);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray seen;
    double at = -1;
    while (at < 0 && process.waitForReadyRead(30000)) {
        seen += process.readAllStandardOutput();
        if (seen.contains("frame-on-screen"))
            at = double(clock.nsecsElapsed()) / 1e6;
    }
    process.waitForFinished(30000);
    return at;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    // An optional second argument names another build folder to measure.
    const QString build = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                   : QStringLiteral(QUILLARA_BINARY_DIR);
    const QString quillara = build + u"/quillara"_s;
    const QString bare = build + u"/bench/bare_window"_s;
    for (const QString &program : {quillara, bare}) {
        if (!QFileInfo(program).isExecutable()) {
            std::fprintf(stderr, "missing %s\n", qPrintable(program));
            return 1;
        }
    }

    // One warm-up run each, so both start from a warm file cache.
    timeToFirstFrame(quillara);
    timeToFirstFrame(bare);

    const QStringList withLabel{u"--label"_s};
    std::vector<double> program, floor, labelled;
    for (int i = 0; i < runs; ++i) {
        const double p = timeToFirstFrame(quillara);
        const double b = timeToFirstFrame(bare);
        const double l = timeToFirstFrame(bare, withLabel);
        if (p < 0 || b < 0 || l < 0) {
            std::fprintf(stderr, "run %d did not reach its first frame\n", i + 1);
            return 1;
        }
        program.push_back(p);
        floor.push_back(b);
        labelled.push_back(l);
    }

    const double mp = median(program);
    const double mb = median(floor);
    std::printf("start-up to first frame on screen, %d runs each (offscreen)\n", runs);
    std::printf("  quillara     median %7.1f ms   best %7.1f ms\n",
                mp,
                *std::min_element(program.begin(), program.end()));
    std::printf("  bare window  median %7.1f ms   best %7.1f ms\n",
                mb,
                *std::min_element(floor.begin(), floor.end()));
    std::printf("  bare + label median %7.1f ms   best %7.1f ms\n",
                median(labelled),
                *std::min_element(labelled.begin(), labelled.end()));
    std::printf("  ratio quillara / bare window (medians)  %.2f\n", mp / mb);
    std::printf("  ratio quillara / bare + label (medians) %.2f\n", mp / median(labelled));
    return 0;
}
