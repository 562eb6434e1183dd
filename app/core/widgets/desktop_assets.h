#pragma once

// Pictures and brand type for the desktop frames and the navigation shell: assets are named as
// everywhere in the program ("assets/images/logo.png", see AppAssets), decoded once, and painted
// in whatever colour a frame asks for.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace DesktopAssets {

// The product's name as the brand shows it.
QString productName();

// Cormorant Garamond, italic, at a size in logical pixels (weight 600).
QFont brandFont(qreal pixelSize);

// The absolute path of an asset, or an empty text when there is no such file.
QString path(const QString &relative);

// The picture, decoded once and kept; a null image when it cannot be read.
QImage image(const QString &relative);
// Starts decoding the picture on the thread pool, so that the first image() of it, usually the
// first paint of a page, finds it ready instead of decoding it then.
void preload(const QString &relative);
// The picture decoded at the smallest eighth of its size that covers `cover` (device pixels),
// never larger than the file: a large photograph shown in a panel costs a fraction of its full
// decode and memory; draw it scaled to the panel, smoothly. The decode runs on the thread pool:
// until it is done the answer is a null image, and `ready` is called on the interface thread
// once it is (unless `context` is gone). The last size asked for is kept per file.
QImage imageCovering(const QString &relative,
                     QSize cover,
                     QObject *context,
                     std::function<void()> ready);

// The picture covering `size` with rounded corners; a gold rounded square when it cannot be read.
QPixmap roundedPicture(const QString &relative, QSize size, qreal radius, qreal devicePixelRatio);

// An SVG asset drawn at `size`, every painted pixel in `color` (the shape kept, its own colours
// replaced). A null pixmap when the file cannot be read.
QPixmap tintedSvg(const QString &relative, QSize size, const QColor &color, qreal devicePixelRatio);

// Whether the session's language is Arabic, for frames that make their own string table.
bool isArabic(const QWidget *context);

// Goes back one page on the router above `context`, when there is one to go back to.
void popRoute(QWidget *context);

} // namespace DesktopAssets
