#pragma once

// The home dashboard and the analytics page in a window of their own, the way the program hosts
// them: the page host's loopback client, session fake and lookup (tests/support/page_host.h),
// the user and clinic named, and the engine's context for the length of the test, whose URL
// launcher records the links handed to it and which carries the program's life-cycle events.

#include "core/widgets/media_picture.h"
#include "core/widgets/modal_layer.h"
#include "fake_url_launcher.h"
#include "page_host.h"
#include "page_probes.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using namespace Qt::StringLiterals;

// A PNG of a soft two-colour picture, for the feed's pictures.
inline QByteArray picturePng(QSize size, QColor from, QColor to)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    p.fillRect(image.rect(), gradient);
    p.setPen(QPen(QColor(255, 255, 255, 90), size.height() / 12.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(size.width() * 0.75, size.height() * 0.35),
                  size.height() * 0.3,
                  size.height() * 0.3);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct DashboardHarness : PageHost<>
{
    RecordingEngineContext engine{/*withLifecycle=*/true};
    QStringList &launched = engine.launched;

    DashboardHarness()
    {
        session.userName = u"Rana Haddad"_s;
        session.clinicName = u"Smile Clinic"_s;
    }

    ~DashboardHarness()
    {
        // Dialogs left open (the gallery's) end first, so their waiting coroutines finish.
        if (window) {
            while (ModalDialog *open = ModalDialog::topmost(window.get()))
                open->done(ModalDialog::Rejected);
        }
        settle();
        window.reset();
        MediaPictures::instance()->waitForDecodes();
    }
    Q_DISABLE_COPY_MOVE(DashboardHarness)

    // Lets the requests still under way end (a reload after a write, say) before the client goes:
    // a request dropped with its client never resumes the coroutine that waits for it.
    void settle()
    {
        for (int round = 0; round < 40; ++round) {
            const qsizetype before = server.requestCount();
            QTest::qWait(60);
            if (server.requestCount() == before)
                break;
        }
        QTest::qWait(60);
    }

    // A window holding the page `make` builds, shown at `width`.
    template<typename Screen, typename Make>
    Screen *open(int width, Make make, int height = 900)
    {
        return showInWindow<Screen>(make(newWindow(width, height)));
    }

    // Serves a picture under the server's own origin and gives its path below the server root.
    QString servePicture(const QString &name, QSize size, QColor from, QColor to)
    {
        server.on("GET",
                  u"/media/"_s + name,
                  ScriptedReply::raw(200, picturePng(size, from, to), "image/png"));
        return u"/api/media/"_s + name;
    }

    qsizetype countRequests(const QByteArray &method, const QString &path) const
    {
        qsizetype n = 0;
        for (const RecordedRequest &request : server.requests())
            n += request.method == method && request.path == path;
        return n;
    }

    // The JSON body of the last request of this method and path; empty when there was none.
    QJsonObject lastBody(const QByteArray &method, const QString &path) const
    {
        QJsonObject body;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method == method && request.path == path)
                body = QJsonDocument::fromJson(request.body).object();
        }
        return body;
    }
};

template<typename Screen>
bool waitForLoad(Screen *screen, int count = 1)
{
    QSignalSpy spy(screen, &Screen::loadFinished);
    return spy.count() >= count || spy.wait(5000);
}
