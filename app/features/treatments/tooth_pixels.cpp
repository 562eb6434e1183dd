/*
 * Holds two caches that live for the whole run: processed pictures at their file size, keyed by
 * asset, tint and flip, and those pictures scaled to painted sizes, with the size added to the
 * key. prepare() fills the first cache for many teeth at once on the thread pool, cached() fills
 * it one picture at a time on demand, and scaled() builds on cached(). clearCache() empties both.
 */
#include "features/treatments/tooth_pixels.h"

#include "core/widgets/app_assets.h"

#include <QHash>
#include <QSet>
#include <QtConcurrentMap>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace ToothPixels {

namespace {

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

// The cached pictures at the sizes they were painted at.
QHash<QString, QImage> &scaledCache()
{
    static QHash<QString, QImage> images;
    return images;
}

QString keyOf(const QString &assetName, const std::optional<QColor> &tint, bool flipped)
{
    // For example, an untinted flipped asset "assets/up/16.png" gives "assets/up/16.png|-|v"; a
    // tint adds its #rrggbb name, so alpha plays no part in the key.
    return assetName + u'|' + (tint ? tint->name() : u"-"_s) + (flipped ? u"|v"_s : u""_s);
}

int mix(int channel, qreal opacity, int over)
{
    // Lays a channel at `opacity` over `over`: channel 100 at 0.48 over 255 gives 48 + 132.6,
    // rounded to 181.
    return qRound(channel * opacity + over * (1 - opacity));
}

} // namespace

QImage removeBackground(const QImage &picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Black (0, 0, 0) clamps up from -40 to alpha 0, grey (60, 60, 60) gets 140, and any
            // pixel whose channels sum to 295 or more is fully opaque.
            const int alpha = std::clamp(qRed(p) + qGreen(p) + qBlue(p) - 40, 0, 255);
            line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), alpha);
        }
    }
    return out;
}

std::optional<QColor> modulateColor(bool selected,
                                    const std::optional<QColor> &color,
                                    const std::optional<QColor> &selectColor)
{
    QColor tint;
    qreal opacity = colorOpacity;
    if (selected) {
        tint = selectColor.value_or(color.value_or(QColor::fromRgba(defaultSelectColor)));
        opacity = selectedOpacity;
    } else if (color) {
        tint = *color;
    } else {
        return std::nullopt;
    }
    return QColor(mix(tint.red(), opacity, 255),
                  mix(tint.green(), opacity, 255),
                  mix(tint.blue(), opacity, 255));
}

QImage modulate(const QImage &picture, const QColor &color)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const int r = color.red();
    const int g = color.green();
    const int b = color.blue();
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            // Integer multiply: a channel of 200 under a colour channel of 128 gives 25600 / 255 =
            // 100; white leaves a pixel unchanged.
            line[x] = qRgba(qRed(p) * r / 255, qGreen(p) * g / 255, qBlue(p) * b / 255, qAlpha(p));
        }
    }
    return out;
}

QImage process(const QImage &picture, const std::optional<QColor> &tint, bool flipped)
{
    // A picture that failed to load stays null, and cached() stores that null result, so the file
    // is not read again.
    if (picture.isNull())
        return {};
    QImage out = removeBackground(picture);
    if (tint)
        out = modulate(out, *tint);
    if (flipped)
        out.mirror(false, true);
    // The steps before work on straight ARGB32 so alpha and colour stay apart; the result is
    // premultiplied, the format QPainter draws fastest.
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage cached(const QString &assetName, const std::optional<QColor> &tint, bool flipped)
{
    const QString key = keyOf(assetName, tint, flipped);
    auto found = cache().constFind(key);
    if (found != cache().constEnd())
        return *found;
    const QImage image = process(QImage(AppAssets::path(assetName)), tint, flipped);
    cache().insert(key, image);
    return image;
}

void clearCache()
{
    cache().clear();
    scaledCache().clear();
}

QImage scaled(const Wanted &wanted, QSize size)
{
    QHash<QString, QImage> &images = scaledCache();
    const QString key = keyOf(wanted.assetName, wanted.tint, wanted.flipped) + u'@'
                        + QString::number(size.width()) + u'x' + QString::number(size.height());
    if (const auto found = images.constFind(key); found != images.constEnd())
        return *found;
    // Sizes come and go as windows are resized: what was scaled for them is let go.
    if (images.size() > 512)
        images.clear();
    const QImage image = cached(wanted.assetName, wanted.tint, wanted.flipped)
                             .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    images.insert(key, image);
    return image;
}

void prepare(const QList<Wanted> &wanted)
{
    struct Job
    {
        QString key;
        QString file;
        std::optional<QColor> tint;
        bool flipped = false;
        QImage image;
    };
    std::vector<Job> jobs;
    QSet<QString> keys;
    for (const Wanted &w : wanted) {
        QString key = keyOf(w.assetName, w.tint, w.flipped);
        // Skips pictures already cached and repeats within this call, so each key is made at most
        // once.
        if (cache().contains(key) || keys.contains(key))
            continue;
        keys.insert(key);
        jobs.push_back({std::move(key), AppAssets::path(w.assetName), w.tint, w.flipped, {}});
    }
    // A single picture is made where it is asked for.
    if (jobs.size() < 2)
        return;
    // Each job writes only its own image; the shared hash is written on the calling thread, after
    // every job has finished.
    QtConcurrent::blockingMap(jobs, [](Job &job) {
        job.image = process(QImage(job.file), job.tint, job.flipped);
    });
    for (Job &job : jobs)
        cache().insert(job.key, std::move(job.image));
}

} // namespace ToothPixels
