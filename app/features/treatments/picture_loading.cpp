/*
 * Decodes local image files off the interface thread and hands the result back through a watcher
 * owned by the caller's object. It also tells paths on disk from web addresses, and finds the
 * server's base address through the HTTP client published in the lookup.
 */
#include "features/treatments/picture_loading.h"

#include "core/api/api_client.h"
#include "core/widgets/media_picture.h"

#include "lookup/lookup.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Runs on a worker thread: touches nothing but its arguments.
QImage decodeFile(const QString &path, QSize displaySize)
{
    QImageReader reader(path);
    // Applies the file's orientation so that both size() and read() describe the upright picture.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // An unreadable header gives an invalid size. A picture above MediaPictures::maxPixels is
    // refused from its header, before any pixels are decoded.
    if (!size.isValid() || qint64(size.width()) * size.height() > MediaPictures::maxPixels)
        return {};
    // Scaling applies only when both sides exceed the display size. Expanding makes the image
    // cover it: 4000x3000 shown at 400x400 decodes as 533x400.
    if (displaySize.isValid() && size.width() > displaySize.width()
        && size.height() > displaySize.height())
        reader.setScaledSize(size.scaled(displaySize, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

} // namespace

namespace PictureLoading {

void loadFile(const QString &path,
              QSize displaySize,
              QObject *context,
              std::function<void(const QImage &)> done)
{
    // The watcher belongs to the context: when the context goes first, nobody is called.
    auto *watcher = new QFutureWatcher<QImage>(context);
    // With context as the receiver, the lambda runs on context's thread, and the connection is
    // dropped when context is destroyed.
    QObject::connect(watcher, &QFutureWatcher<QImage>::finished, context, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(decodeFile, path, displaySize));
}

bool isLocalFile(const QString &source)
{
    if (source.startsWith(u"http://"_s, Qt::CaseInsensitive)
        || source.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return false;
    // An empty source is refused before QFileInfo is asked. A directory or a missing path is not a
    // file either.
    return !source.isEmpty() && QFileInfo(source).isFile();
}

QString serverBaseOf(const QObject *context)
{
    const Lookup *found = Lookup::of(context);
    if (!found || !found->has<HttpClient>())
        return {};
    // A published HttpClient that is not an ApiClient also gives an empty base.
    const auto *client = qobject_cast<const ApiClient *>(found->get<HttpClient>());
    return client ? client->baseUrl() : QString();
}

} // namespace PictureLoading
