#pragma once

// The home dashboard and the analytics page in a window of their own, the way the program hosts
// them: the server client talks to a loopback server (with a read cache in a temporary folder
// and a connectivity source the test switches), the session is a fake the test drives, and the
// URL launcher channel records the links handed to it.

#include "core/api/api_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/state/data_refresh.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_assets.h"
#include "core/widgets/media_picture.h"
#include "core/widgets/modal_layer.h"
#include "fake_session_view.h"
#include "loopback_http_server.h"
#include "net_test_helpers.h"

#include <engine/app_lifecycle.h>
#include <engine/channels.h>
#include <engine/engine_context.h>
#include <engine/messenger.h>
#include <lookup/lookup.h>

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;

inline void setUpDashboardAppearance()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const QDir fonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets/fonts"));
    for (const QString &file : fonts.entryList({u"*.ttf"_s}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(file));
    AppAssets::setRoot(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    AppTheme::apply(ThemeMode::Light);
}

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

struct DashboardHarness
{
    QTemporaryDir dir;
    LoopbackHttpServer server;
    MemoryApiBaseStore base;
    FakeConnectivity *connectivity = nullptr;
    OfflineController *offline = nullptr;
    std::unique_ptr<ApiClient> api;
    DataRefresh refresh;
    FakeSessionView session;
    Messenger messenger;
    AppLifecycle lifecycle;
    EngineContext context{&messenger, &lifecycle};
    QStringList launched;
    Lookup lookup;
    std::unique_ptr<QWidget> window;

    DashboardHarness()
    {
        setUpDashboardAppearance();
        session.userName = u"Rana Haddad"_s;
        session.clinicName = u"Smile Clinic"_s;
        server.listen();
        base.stored = server.baseUrl();
        auto source = std::make_unique<FakeConnectivity>();
        connectivity = source.get();
        offline = new OfflineController(std::move(source), u"localhost"_s);
        api = std::make_unique<ApiClient>(std::make_unique<ApiCache>(dir.path()), offline);
        api->loadBaseUrl(base);
        api->setToken(u"token"_s);
        api->setClinicId(3);
        api->setOnDataChanged([this] { refresh.bump(); });
        lookup.publish<HttpClient>(api.get());
        lookup.publish<SessionView>(&session, &SessionView::changed);
        lookup.publish<DataRefresh>(&refresh, &DataRefresh::versionChanged);
        messenger.setMethodHandler(Channels::UrlLauncher::method.toString(),
                                   &messenger,
                                   [this](const MethodCall &call, MethodResponder responder) {
                                       launched.append(
                                           call.arguments.toMap().value(u"url"_s).toString());
                                       responder.success(true);
                                   });
        EngineContext::setCurrent(&context);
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
        EngineContext::setCurrent(nullptr);
    }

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
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(session.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        lookup.installOn(window.get());
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(width, height);
        Screen *screen = make(window.get());
        layout->addWidget(screen);
        window->show();
        return screen;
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
};

template<typename Screen>
bool waitForLoad(Screen *screen, int count = 1)
{
    QSignalSpy spy(screen, &Screen::loadFinished);
    return spy.count() >= count || spy.wait(5000);
}
