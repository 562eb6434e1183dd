#include "core/widgets/desktop_assets.h"

#include "core/theme/app_palette.h"
#include "core/widgets/app_assets.h"
#include "router/router.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QWidget>
#include <QtMath>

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

QImage image(const QString &relative)
{
    static QHash<QString, QImage> cache;
    const QString file = path(relative);
    if (file.isEmpty())
        return {};
    auto found = cache.constFind(file);
    if (found == cache.cend())
        found = cache.insert(file, QImage(file));
    return *found;
}

QImage imageCovering(const QString &relative, QSize cover)
{
    static QHash<QString, std::pair<QSize, QImage>> cache;
    const QString file = path(relative);
    if (file.isEmpty())
        return {};
    if (const auto found = cache.constFind(file); found != cache.cend() && found->first == cover)
        return found->second;
    QImageReader reader(file);
    const QSize full = reader.size();
    if (full.isValid() && cover.isValid() && full.width() > cover.width()
        && full.height() > cover.height()) {
        const QSizeF covering = QSizeF(full).scaled(QSizeF(cover), Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(QSize(qCeil(covering.width()), qCeil(covering.height())));
    }
    const QImage picture = reader.read();
    cache.insert(file, {cover, picture});
    return picture;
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
