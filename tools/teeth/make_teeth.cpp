// Writes the chart's tooth pictures: <assets>/up/NN.png (seen from above) and <assets>/h/NN.png
// (seen from the side) for the 32 permanent teeth.
//     make_teeth <assets folder>
#include "tooth_drawing.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_teeth <assets folder>\n");
        return 2;
    }
    const QDir assets(QString::fromLocal8Bit(argv[1]));
    assets.mkpath(QStringLiteral("up"));
    assets.mkpath(QStringLiteral("h"));
    int written = 0;
    for (int q = 1; q <= 4; ++q) {
        for (int p = 1; p <= 8; ++p) {
            const int n = q * 10 + p;
            const QString name = QString::number(n) + QStringLiteral(".png");
            written += ToothDrawing::occlusal(n).save(assets.filePath(QStringLiteral("up/") + name));
            written += ToothDrawing::lateral(n).save(assets.filePath(QStringLiteral("h/") + name));
        }
    }
    std::printf("%d pictures written\n", written);
    return written == 64 ? 0 : 1;
}
