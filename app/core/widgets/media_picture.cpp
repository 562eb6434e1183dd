/*
 * Fetches pictures over HTTP and hands them to callers as decoded QImages. load answers at once
 * for a cached key or an unfetchable address. Otherwise it queues the caller under a key made of
 * size and address, and starts one download for the first caller. finished checks the reply and
 * passes the bytes to a two-thread pool, which posts each decoded image back to this object.
 * deliver caches a non-null image and calls every waiting caller whose context still lives.
 */
#include "core/widgets/media_picture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

constexpr int transferTimeoutMs = 30'000;
constexpr int cacheKilobytes = 48 * 1024;

QString cacheKey(const QString &url, QSize size)
{
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u' ' + url;
}

// Runs on a worker thread: touches nothing but its arguments.
QImage decode(const QByteArray &data, QSize displaySize)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Only the header is read at this point. A picture of more than maxPixels, such as 8000 x 6000
    // = 48 000 000, is refused before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MediaPictures::maxPixels)
        return {};
    // Scales only when the picture is larger than the box in both directions, and covers the box.
    // Example: 4000x3000 for a 72x72 box decodes at 96x72.
    if (displaySize.isValid() && size.width() > displaySize.width()
        && size.height() > displaySize.height())
        reader.setScaledSize(size.scaled(displaySize, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

MediaPictures *MediaPictures::instance()
{
    // The QPointer lets a new loader be made if the old one has been destroyed.
    static QPointer<MediaPictures> loader;
    if (!loader)
        loader = new MediaPictures(QCoreApplication::instance());
    return loader;
}

MediaPictures::MediaPictures(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    m_manager->setCookieJar(nullptr);
    m_decoders.setMaxThreadCount(2);
    // Cost is counted in kilobytes (see deliver), so the cache keeps about 48 MB of decoded
    // pixels.
    m_cache.setMaxCost(cacheKilobytes);
}

MediaPictures::~MediaPictures()
{
    // A decode that is still running posts its result to this object: let it end first.
    m_decoders.waitForDone();
}

bool MediaPictures::isFetchable(const QString &url)
{
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https")
           && !address.host().isEmpty();
}

void MediaPictures::waitForDecodes()
{
    m_decoders.waitForDone();
    // Handles the posted results now, so a test gets its callbacks without running the event loop.
    QCoreApplication::sendPostedEvents(this);
}

void MediaPictures::load(const QString &url, QSize displaySize, QObject *context, Done done)
{
    const QString key = cacheKey(url, displaySize);
    // For a cached key or an unfetchable address, the answer is still queued to context, so done
    // never runs inside load.
    if (!isFetchable(url) || m_cache.contains(key)) {
        const QImage image = m_cache.contains(key) ? *m_cache.object(key) : QImage();
        QMetaObject::invokeMethod(
            context, [image, done = std::move(done)] { done(image); }, Qt::QueuedConnection);
        return;
    }
    // Only the first caller for a key starts a download. Later callers join the same list and are
    // all served by deliver.
    auto &waiting = m_waiting[key];
    waiting.append({QPointer<QObject>(context), std::move(done)});
    if (waiting.size() > 1)
        return;

    QNetworkRequest request{QUrl(url, QUrl::StrictMode)};
    request.setTransferTimeout(transferTimeoutMs);
    request.setMaximumRedirectsAllowed(3);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_manager->get(request);
    // Aborts as soon as the received or announced size exceeds maxDownloadBytes. The abort then
    // ends in finished with an error.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maxDownloadBytes || total > maxDownloadBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, displaySize] {
        finished(reply, key, displaySize);
    });
}

void MediaPictures::finished(QNetworkReply *reply, QString key, QSize displaySize)
{
    // Deleted later, because the reply is still emitting finished.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        deliver(key, QImage());
        return;
    }
    const QByteArray data = reply->readAll();
    // Empty data is refused here, and the size is checked again after the whole body has been
    // read.
    if (data.isEmpty() || data.size() > maxDownloadBytes) {
        deliver(key, QImage());
        return;
    }
    // The lambda copies data, size and key. The destructor waits for the pool, so this object
    // outlives any decode that is running.
    m_decoders.start([this, data, displaySize, key] {
        const QImage image = decode(data, displaySize);
        // Posted back so that deliver, the cache and m_waiting are touched only on this object's
        // thread.
        QMetaObject::invokeMethod(
            this, [this, key, image] { deliver(key, image); }, Qt::QueuedConnection);
    });
}

void MediaPictures::deliver(const QString &key, const QImage &image)
{
    // A null image is not cached, so the next load fetches again. Cost is at least 1 kilobyte: a
    // 72x72 ARGB image of 20 736 bytes costs 20.
    if (!image.isNull())
        m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
    // take removes the list before the calls, so a done that calls load for the same key finds no
    // list waiting.
    const auto waiting = m_waiting.take(key);
    for (const auto &[context, done] : waiting) {
        // Callers whose context has been destroyed are skipped.
        if (context)
            done(image);
    }
}
