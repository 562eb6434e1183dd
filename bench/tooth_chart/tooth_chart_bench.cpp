// The tooth chart's cost per frame at 1440 x 900: laid out again at a new width and painted,
// for each view with a colour map and a selection, next to painting an empty widget of the same
// size. The pictures are decoded and processed before timing, as in the program, where their
// cache outlives every chart.
//
//   tooth_chart_bench [runs]      (offscreen; median of the runs, in milliseconds)

#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "features/treatments/tooth_chart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr QSize frame(1440, 900);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

ToothChartOptions chartOptions(ToothView view)
{
    ToothColorMap colors;
    const QList<QRgb> &palette = ToothCatalog::palette();
    int i = 0;
    for (const int n : ToothCatalog::jawOrder(Dentition::permanent, true)
                           + ToothCatalog::jawOrder(Dentition::permanent, false))
        if (n % 3 != 0)
            colors.insert(QString::number(n), QColor::fromRgba(palette[i++ % palette.size()]));
    return {.dentition = Dentition::permanent,
            .view = view,
            .selected = {u"11"_s, u"26"_s, u"36"_s, u"45"_s},
            .colors = colors,
            .showColors = true,
            .onTap = [](int) {},
            .onViewChanged = [](ToothView) {},
            .title = u"Permanent teeth"_s};
}

// Each frame lays `window` out at a width one pixel off the last (so the geometry is computed
// again) and paints all of it.
double measure(QWidget &window, const std::function<void(int)> &layOut, int runs)
{
    QImage target(frame, QImage::Format_ARGB32_Premultiplied);
    window.resize(frame);
    window.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < runs + 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        layOut(frame.width() - (i % 2));
        QApplication::sendPostedEvents();
        QPainter painter(&target);
        window.render(&painter);
        painter.end();
        if (i >= 3) // the first frames warm the caches
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);

    QWidget empty;
    empty.setAutoFillBackground(true);
    const double emptyMs = measure(
        empty, [&](int width) { empty.resize(width, frame.height()); }, runs);
    std::printf("empty widget 1440x900:          %7.3f ms\n", emptyMs);
    for (const ToothView view : {ToothView::occlusal, ToothView::lateral}) {
        QWidget window;
        window.setAutoFillBackground(true);
        auto *chart = new ToothChart(chartOptions(view), &window);
        const double ms = measure(
            window,
            [&](int width) { chart->setGeometry(0, 0, width, chart->heightForWidth(width)); },
            runs);
        const double paintMs = measure(
            window, [](int) {}, runs);
        std::printf("chart %-8s layout + paint:  %7.3f ms   (%.1f x the empty widget)\n"
                    "chart %-8s repaint only:    %7.3f ms   (%.1f x the empty widget)\n",
                    view == ToothView::occlusal ? "occlusal" : "lateral",
                    ms,
                    ms / emptyMs,
                    view == ToothView::occlusal ? "occlusal" : "lateral",
                    paintMs,
                    paintMs / emptyMs);
    }
    return 0;
}
