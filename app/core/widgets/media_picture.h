#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// Pictures named by the server (feed banners, news pictures, treatment images) fetched from their
// address and decoded for display.
//
// They are fetched without the session's headers: the bearer token and the clinic id stay with
// the server client, whatever host a picture lives on. Only http and https addresses are fetched;
// any other address fails at once. The download is capped in size and time, and the picture is
// decoded (and scaled down to what it is shown at) on a worker thread, so a large picture never
// freezes the window. Decoded pictures are kept in a small memory cache.
//
//     MediaPictures::instance()->load(url, QSize(72, 72), this, [this](const QImage &image) {
//         m_picture = image; // a null image when it could not be loaded
//         update();
//     });
class MediaPictures final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaPictures)

public:
    using Done = std::function<void(const QImage &image)>;

    static constexpr qint64 maxDownloadBytes = 10 * 1024 * 1024;
    static constexpr qint64 maxPixels = 40'000'000;

    // The program's one loader, owned by the application object (made on first use).
    static MediaPictures *instance();

    explicit MediaPictures(QObject *parent = nullptr);
    ~MediaPictures() override;

    // Calls `done` from the event loop, and only while `context` lives, with the picture scaled
    // down to at most `displaySize` in device pixels (aspect kept, covering that box), or with a
    // null image when the address is not http(s), the download fails or the data is no picture.
    void load(const QString &url, QSize displaySize, QObject *context, Done done);

    // Whether the address may be fetched: http or https with a host.
    static bool isFetchable(const QString &url);

    // Waits until every decode that has started has ended (tests).
    void waitForDecodes();

private:
    void finished(QNetworkReply *reply, QString key, QSize displaySize);
    void deliver(const QString &key, const QImage &image);

    QNetworkAccessManager *m_manager = nullptr;
    QThreadPool m_decoders;
    QCache<QString, QImage> m_cache;
    // Callers waiting for each key (one download serves all of them).
    QHash<QString, QList<std::pair<QPointer<QObject>, Done>>> m_waiting;
};
