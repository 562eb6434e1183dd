// Renders the logo and the sign-in side picture from their SVG sources:
//     render_artwork <source folder> <assets/images folder>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
// Rasterises one SVG at a fixed pixel size and saves it. It returns false if the source cannot be
// parsed or the save fails, but prints a message only for the parse failure. A quality of -1
// leaves the choice to Qt's writer.
bool render(const QString &source, const QString &target, QSize size, const char *format, int quality)
{
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(source));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    // JPEG stores no alpha, so the image is converted to RGB32 before saving.
    if (qstrcmp(format, "JPG") == 0)
        image = image.convertToFormat(QImage::Format_RGB32);
    return image.save(target, format, quality);
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_artwork <source folder> <images folder>\n");
        return 2;
    }
    const QString from = QString::fromLocal8Bit(argv[1]);
    const QString to = QString::fromLocal8Bit(argv[2]);
    // The && stops at the first failure, so the side picture is not rendered if the logo fails.
    // Either failure exits with 1, and wrong arguments exit with 2.
    const bool ok = render(from + QStringLiteral("/logo.svg"),
                           to + QStringLiteral("/logo.png"),
                           {512, 512},
                           "PNG",
                           -1)
                    && render(from + QStringLiteral("/auth_side.svg"),
                              to + QStringLiteral("/auth_side.jpg"),
                              {1200, 1600},
                              "JPG",
                              88);
    return ok ? 0 : 1;
}
