#include "core/widgets/desktop_assets.h"

#include "core/theme/app_palette.h"
#include "core/widgets/app_assets.h"
#include "router/router.h"

#include <QFileInfo>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrentRun>
#include <QtMath>

#include <optional>

using namespace Qt::StringLiterals;

namespace DesktopAssets {

QString productName()
{
    return u"Quillara"_s;
}

QFont brandFont(qreal pixelSize)
{
    QFont font(u"Cormorant Garamond"_s);
    font.setPixelSize(qRound(pixelSize));
    font.setItalic(true);
    font.setWeight(QFont::DemiBold);
    return font;
}

QString path(const QString &relative)
{
    const QString file = AppAssets::path(relative);
    return QFileInfo::exists(file) ? file : QString();
}

namespace {

// Decoded pictures by file, and the decodes still running on the thread pool. Used from the
// interface thread only; the pool runs nothing but the decode itself.
struct PictureCache
{
    QHash<QString, QImage> decoded;
    QHash<QString, QFuture<QImage>> pending;
};

PictureCache &pictureCache()
{
    static PictureCache cache;
    return cache;
}

// The size imageCovering() decodes a picture of `full` size at for `cover`; invalid for the
// whole picture.
QSize coveringSize(QSize full, QSize cover)
{
    if (!full.isValid() || !cover.isValid() || full.width() <= cover.width()
        || full.height() <= cover.height())
        return {};
    // In eighths of the full size: a JPEG decoder makes those directly, while any other size is
    // decoded larger and scaled down, both pictures in memory at once. The painter scales the
    // last few percent.
    for (int eighths = 1; eighths < 8; ++eighths) {
        const QSize scaled((full.width() * eighths + 7) / 8, (full.height() * eighths + 7) / 8);
        if (scaled.width() >= cover.width() && scaled.height() >= cover.height())
            return scaled;
    }
    return {};
}

QImage decodeAt(const QString &file, QSize size)
{
    QImageReader reader(file);
    if (size.isValid())
        reader.setScaledSize(size);
    return reader.read();
}

// The last covering decode of each file, with the size it was made at, the size of the one
// running and those waiting for it.
struct CoveringEntry
{
    QSize full; // read from the file's header once
    QSize size;
    QImage picture;
    std::optional<QSize> pendingSize;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

CoveringEntry &coveringEntry(const QString &file)
{
    static QHash<QString, CoveringEntry> entries;
    CoveringEntry &entry = entries[file];
    if (!entry.full.isValid())
        entry.full = QImageReader(file).size();
    return entry;
}

// Keeps a decode that has come back, unless one of another size has replaced it meanwhile, and
// calls those waiting.
void coveringDecoded(const QString &file, QSize size, const QImage &picture)
{
    CoveringEntry &entry = coveringEntry(file);
    if (entry.pendingSize != size)
        return;
    entry.picture = picture;
    entry.size = size;
    entry.pendingSize.reset();
    const auto waiting = std::exchange(entry.waiting, {});
    for (const auto &[owner, call] : waiting) {
        if (owner)
            call();
    }
}

} // namespace

void preload(const QString &relative)
{
    const QString file = path(relative);
    if (file.isEmpty())
        return;
    PictureCache &cache = pictureCache();
    if (cache.decoded.contains(file) || cache.pending.contains(file))
        return;
    cache.pending.insert(file, QtConcurrent::run([file] { return QImage(file); }));
}

QImage image(const QString &relative)
{
    const QString file = path(relative);
    if (file.isEmpty())
        return {};
    PictureCache &cache = pictureCache();
    if (const auto found = cache.decoded.constFind(file); found != cache.decoded.cend())
        return *found;
    // A decode started early is nearly always done by the time it is needed.
    QFuture<QImage> decoding = cache.pending.take(file);
    const QImage picture = decoding.isValid() ? decoding.result() : QImage(file);
    cache.decoded.insert(file, picture);
    return picture;
}

QImage imageCovering(const QString &relative,
                     QSize cover,
                     QObject *context,
                     std::function<void()> ready)
{
    const QString file = path(relative);
    if (file.isEmpty())
        return {};
    CoveringEntry &entry = coveringEntry(file);
    const QSize size = coveringSize(entry.full, cover);
    if (!entry.picture.isNull() && entry.size == size)
        return entry.picture;
    if (ready)
        entry.waiting.append({QPointer(context), std::move(ready)});
    if (entry.pendingSize == size)
        return {};
    entry.pendingSize = size;
    QThreadPool::globalInstance()->start([file, size] {
        const QImage picture = decodeAt(file, size);
        QMetaObject::invokeMethod(
            qApp,
            [file, size, picture] { coveringDecoded(file, size, picture); },
            Qt::QueuedConnection);
    });
    return {};
}

QPixmap roundedPicture(const QString &relative, QSize size, qreal radius, qreal devicePixelRatio)
{
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    p.setClipPath(clip);
    const QImage picture = image(relative);
    if (picture.isNull()) {
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), QColor::fromRgba(AppPalette::gold));
        return pixmap;
    }
    const QSizeF scaled = QSizeF(picture.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const QPointF origin((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2);
    p.drawImage(QRectF(origin, scaled), picture);
    return pixmap;
}

QPixmap tintedSvg(const QString &relative, QSize size, const QColor &color, qreal devicePixelRatio)
{
    const QString file = path(relative);
    if (file.isEmpty())
        return {};
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    QImage canvas(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(canvas.size())));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(canvas.rect(), color);
    }
    QPixmap pixmap = QPixmap::fromImage(canvas);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

bool isArabic(const QWidget *context)
{
    // The root lays the whole interface out from the session's language: right to left is Arabic.
    const Qt::LayoutDirection direction = context ? context->layoutDirection()
                                                  : QGuiApplication::layoutDirection();
    return direction == Qt::RightToLeft;
}

void popRoute(QWidget *context)
{
    if (Router *router = Router::of(context); router && router->canPop())
        router->pop();
}

} // namespace DesktopAssets
