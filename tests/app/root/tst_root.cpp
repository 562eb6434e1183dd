/*
 * Runs the whole application against a loopback HTTP server and checks what the root does. It
 * holds the splash until the session is ready, shows and lays out the offline banner in both
 * languages, publishes its shared objects to pages through lookup, recounts the inbox on push
 * messages, switches language and theme without rebuilding the page, and moves to and from the
 * required-update route as the connection changes. RootFixture gives each test a fresh app with
 * its own temporary folder for preferences and the read cache, an in-memory secret store that may
 * already hold a token, and a fake connectivity source whose online flag and delay the test
 * chooses. Screenshots are written only when QUILLARA_SCREENSHOT_DIR names a folder.
 */
#include "main.h"

#include "app_frame.h"
#include "core/api/api_client.h"
#include "core/auth/preferences.h"
#include "core/auth/secret_store.h"
#include "core/auth/token_store.h"
#include "core/l10n/app_strings.h"
#include "core/network/http_client.h"
#include "core/offline/api_cache.h"
#include "core/offline/offline_controller.h"
#include "core/push/push_service.h"
#include "core/state/data_refresh.h"
#include "core/state/notification_inbox.h" // before the session, which needs it complete
#include "core/state/session_controller.h"
#include "data/repositories/auth_repository_impl.h"
#include "domain/repositories/patient_repository.h"
#include "engine/font_service.h"
#include "fake_connectivity.h"
#include "lookup/lookup.h"
#include "loopback_http_server.h"
#include "router/router.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One root over the loopback server, with its own preferences, secret store and read cache.
class RootFixture
{
public:
    // Designated initialisers in the tests set only the fields they need. An empty locale leaves
    // the preference unset, so the app picks its own language.
    struct Options
    {
        bool online = true;
        bool storedSession = false;
        QString locale;
        // Copied to the fake source's kindsTime. The start-up test sets 150ms so that the splash
        // and the not-ready session can still be seen just after construction.
        std::chrono::milliseconds connectivityDelay{0};
    };

    explicit RootFixture(const Options &options)
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.listen());
        // Preferences are written in their own scope, so this object is gone before the session
        // opens its own Preferences on the same file.
        const QString preferencesFile = m_dir.filePath(u"preferences.ini"_s);
        {
            Preferences preferences(preferencesFile);
            // Points every API request of this app at this fixture's loopback server.
            preferences.setText(PreferenceKeys::apiBase, m_server.baseUrl());
            if (!options.locale.isEmpty())
                preferences.setText(PreferenceKeys::locale, options.locale);
        }
        auto secrets = std::make_unique<MemorySecretStore>();
        if (options.storedSession)
            QVERIFY(QCoro::waitFor(secrets->write(TokenStore::secretKey(), u"t0k"_s)));

        QuillaraAppSetup setup;
        // Called by the app while it is being built. The raw connectivity pointer is kept before
        // the source is moved into the OfflineController, so tests can reach it later. The cache
        // lives in the temporary folder, so cached reads do not carry over between tests.
        setup.makeApi = [this, options] {
            auto source = std::make_unique<FakeConnectivity>();
            source->setOnline(options.online);
            source->kindsTime = options.connectivityDelay;
            m_connectivity = source.get();
            auto *offline = new OfflineController(std::move(source), u"practice.test"_s);
            return std::make_unique<ApiClient>(std::make_unique<ApiCache>(m_dir.path()), offline);
        };
        // The unique_ptr is released into a shared_ptr held by the lambda. Each session then gets
        // a ForwardingSecrets it owns, while the store the fixture filled stays alive behind it.
        setup.makeSession = [preferencesFile,
                             secrets = std::shared_ptr<MemorySecretStore>(
                                 secrets.release())](ApiClient *api,
                                                     AuthRepositoryImpl *auth) mutable {
            return std::make_unique<SessionController>(api,
                                                       auth,
                                                       std::make_unique<Preferences>(
                                                           preferencesFile),
                                                       std::unique_ptr<SecretStore>(
                                                           new ForwardingSecrets(secrets)));
        };
        app = std::make_unique<QuillaraApp>(std::move(setup));
        // The window is shown because page() and screenName() go by isVisible(), which stays false
        // for widgets in a window that was never shown.
        app->resize(900, 560);
        app->show();
    }

    // Requests still out when the root goes would never finish: let the server fall quiet first.
    ~RootFixture()
    {
        // Checks the request count every 50ms. Each quiet step adds 50 and any new request resets
        // the count to 0. The loop ends after 150ms with no request, or after 3000ms in all.
        // Example: requests until 100ms, then none, gives quiet readings at 150, 200 and 250ms,
        // and the loop exits at 250ms.
        for (int quietFor = 0, elapsed = 0; quietFor < 150 && elapsed < 3000; elapsed += 50) {
            const qsizetype before = m_server.requestCount();
            QTest::qWait(50);
            quietFor = m_server.requestCount() == before ? quietFor + 50 : 0;
        }
    }

    // The routed page on show (the top of the router's stacks).
    QWidget *page() const
    {
        // Looks up the visible screen's name first, then returns the visible widget with that
        // name, skipping any hidden page of the same name.
        const QString name = screenName();
        for (QWidget *widget : app->router()->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    QString screenName() const
    {
        // Returns the name of the first visible router descendant whose name ends in "Screen", or
        // an empty string when none is shown.
        for (QWidget *widget : app->router()->findChildren<QWidget *>()) {
            if (widget->isVisible() && widget->objectName().endsWith(u"Screen"))
                return widget->objectName();
        }
        return {};
    }

    bool bannerShown() const { return app->frame()->banner()->isVisible(); }

    LoopbackHttpServer &server() { return m_server; }
    FakeConnectivity *connectivity() const { return m_connectivity; }

    // Public so a test can reset it early and check what the app's teardown undoes. The
    // destructor's wait does not touch the app.
    std::unique_ptr<QuillaraApp> app;

private:
    // The session owns its secret store; the fixture keeps the one it filled shared with it.
    class ForwardingSecrets final : public SecretStore
    {
    public:
        explicit ForwardingSecrets(std::shared_ptr<MemorySecretStore> store)
            : m_store(std::move(store))
        {}
        QCoro::Task<ReadResult> read(QString key) override { return m_store->read(std::move(key)); }
        QCoro::Task<bool> write(QString key, QString value) override
        {
            return m_store->write(std::move(key), std::move(value));
        }
        QCoro::Task<bool> remove(QString key) override { return m_store->remove(std::move(key)); }

    private:
        // Shared with the fixture's lambda, so every ForwardingSecrets made for the session reads
        // and writes the one store the fixture filled.
        std::shared_ptr<MemorySecretStore> m_store;
    };

    QTemporaryDir m_dir;
    LoopbackHttpServer m_server;
    // Stays null until the app calls makeApi.
    FakeConnectivity *m_connectivity = nullptr;
};

void saveScreenshot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUILLARA_SCREENSHOT_DIR");
    // Without the variable, tests run without writing any files.
    if (folder.isEmpty())
        return;
    // Runs pending events, so a grab right after a resize or a language switch shows the new
    // layout.
    QTest::qWait(1); // pending relayouts first
    QDir().mkpath(folder);
    QVERIFY(widget->grab().save(QDir(folder).filePath(name + u".png"_s)));
}

} // namespace

class TestRoot final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Registers the fonts from the source tree's assets once, before any test builds a window,
        // so text measures the same way in every test.
        FontService::registerBundledFonts(QStringLiteral(QUILLARA_SOURCE_DIR "/assets"));
    }

    void startUpShowsTheSplashUntilTheSessionIsReady_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QString>("screen");
        QTest::newRow("no stored session") << false << u"/login"_s << u"LoginScreen"_s;
        QTest::newRow("stored session") << true << u"/home"_s << u"HomeScreen"_s;
    }

    void startUpShowsTheSplashUntilTheSessionIsReady()
    {
        QFETCH(bool, storedSession);
        QFETCH(QString, then);
        QFETCH(QString, screen);

        // The 150ms connectivity delay keeps the session from being ready yet, so the checks below
        // still see the splash.
        RootFixture root(
            {.online = true, .storedSession = storedSession, .connectivityDelay = 150ms});
        QCOMPARE(root.app->router()->location(), u"/splash"_s);
        QCOMPARE(root.screenName(), u"SplashScreen"_s);
        QVERIFY(!root.app->session()->ready());
        QCOMPARE(root.app->window()->windowTitle(), u"Quillara"_s);

        // Without a stored token the splash gives way to sign-in; with one, the session is
        // restored and the app goes home.
        QTRY_COMPARE(root.app->router()->location(), then);
        QCOMPARE(root.screenName(), screen);
        QVERIFY(root.app->session()->ready());
    }

    void offlineBannerFollowsTheConnection_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("Arabic") << u"ar"_s;
        QTest::newRow("English") << u"en"_s;
    }

    void offlineBannerFollowsTheConnection()
    {
        QFETCH(QString, locale);
        const bool isAr = locale == u"ar";
        // Offline from the start with no stored session: the banner appears and the router still
        // settles on sign-in.
        RootFixture root({.online = false, .locale = locale});
        QTRY_VERIFY(root.bannerShown());
        QTRY_COMPARE(root.app->router()->location(), u"/login"_s);
        QCOMPARE(root.app->frame()->banner()->text(), S(isAr)(u"offlineBanner"));
        QCOMPARE(QGuiApplication::layoutDirection(), isAr ? Qt::RightToLeft : Qt::LeftToRight);
        // A guarded pointer, so the checks after reconnecting can show that the same page survived
        // and was not rebuilt.
        const QPointer<QWidget> page = root.page();
        QVERIFY(page);
        // The banner stands above the page, across the whole width.
        const QWidget *banner = root.app->frame()->banner();
        QCOMPARE(banner->width(), root.app->width());
        // The banner's bottom edge, mapped into app coordinates, must not be below the top of the
        // page.
        QVERIFY(banner->mapTo(root.app.get(), QPoint(0, banner->height())).y()
                <= page->mapTo(root.app.get(), QPoint(0, 0)).y());
        // In reading order: the mark first, then the words (on the right in Arabic).
        QTest::qWait(1);
        const QWidget *icon = banner->findChild<QWidget *>(u"offlineBannerIcon"_s);
        const QWidget *words = banner->findChild<QWidget *>(u"offlineBannerText"_s);
        // In Arabic the icon is laid out to the right of the words. In English it is to their
        // left.
        QCOMPARE(icon->x() > words->x(), isAr);
        saveScreenshot(root.app.get(), u"root_offline_banner_"_s + locale);
        // On a narrow window the words wrap, and the strip grows with them.
        const int oneLine = banner->height();
        root.app->resize(280, 560);
        QTRY_VERIFY(banner->height() > oneLine);
        saveScreenshot(root.app.get(), u"root_offline_banner_narrow_"_s + locale);

        root.server().on("GET", u"/ping"_s, ScriptedReply::json(200, QJsonObject{}));
        // A fresh GET of /ping gets a 200 reply over the loopback server. The banner must then
        // hide while the page and the location stay as they were.
        GetOptions fresh;
        fresh.fresh = true;
        QCoro::waitFor(root.app->api()->get(u"/ping"_s, fresh));
        QTRY_VERIFY(!root.bannerShown());
        QCOMPARE(root.page(), page.data());
        QCOMPARE(root.app->router()->location(), u"/login"_s);
    }

    void everyPublishedObjectIsFoundFromAPage()
    {
        // Default options: online with no stored session, so the app lands on sign-in.
        RootFixture root({});
        QTRY_COMPARE(root.app->router()->location(), u"/login"_s);
        const QWidget *page = root.page();
        QVERIFY(page);

        // Each lookup from a page must return the very object the app holds. HttpClient resolves
        // to the ApiClient seen through its base type.
        QCOMPARE(lookup<HttpClient>(page), static_cast<HttpClient *>(root.app->api()));
        QCOMPARE(lookup<ApiClient>(page), root.app->api());
        QCOMPARE(lookup<AuthRepository>(page),
                 static_cast<AuthRepository *>(root.app->session()->authRepository()));
        QCOMPARE(lookup<SessionController>(page), root.app->session());
        QCOMPARE(lookup<NotificationInbox>(page), root.app->inbox());
        QCOMPARE(lookup<DataRefresh>(page), root.app->dataRefresh());
        QCOMPARE(lookup<OfflineController>(page), root.app->api()->offline());
        // The app has no accessor for this repository, so the test only checks that it exists and
        // that a second lookup returns the same instance.
        PatientRepository *patients = lookup<PatientRepository>(page);
        QVERIFY(patients);
        QCOMPARE(lookup<PatientRepository>(page), patients);

        // The four listenable ones tell of their changes; the data-change callback bumps.
        QObject listener;
        int sessionChanges = 0, offlineChanges = 0, dataChanges = 0;
        // The listener object is the context for the callbacks.
        Lookup::of(page)->listen<SessionController>(&listener, [&] { ++sessionChanges; });
        Lookup::of(page)->listen<OfflineController>(&listener, [&] { ++offlineChanges; });
        Lookup::of(page)->listen<DataRefresh>(&listener, [&] { ++dataChanges; });
        // Calling the API's data-changed callback once must raise the refresh version from 0 to 1
        // and notify its listeners exactly once.
        root.app->api()->onDataChanged()();
        QCOMPARE(dataChanges, 1);
        QCOMPARE(root.app->dataRefresh()->version(), 1);
        // Going offline notifies offline listeners once, and also reaches session listeners at
        // least once.
        root.app->api()->offline()->markOffline();
        QCOMPARE(offlineChanges, 1);
        QVERIFY2(sessionChanges >= 1, "the session notifies when the offline flag changes");
    }

    void pushMessagesRecountTheInbox()
    {
        RootFixture root({.storedSession = true});
        root.server().on("GET",
                         u"/notifications/unread-count"_s,
                         ScriptedReply::json(200, QJsonObject{{u"count"_s, 3}}));
        // True once any recorded request asked for the unread count.
        const auto asked = [&root] {
            const auto &requests = root.server().requests();
            return std::any_of(requests.cbegin(), requests.cend(), [](const RecordedRequest &r) {
                return r.path == u"/notifications/unread-count";
            });
        };
        // The restore counts once by itself; a push message counts again.
        QTRY_VERIFY(asked());
        // Clears the log of the restore's own count, so the next check sees only the count caused
        // by the push message.
        root.server().clearLog();
        QVERIFY(PushService::instance().messageCallback());
        PushService::instance().messageCallback()();
        QTRY_VERIFY(asked());

        // Destroying the app must also clear the push service's callback.
        root.app.reset();
        QVERIFY2(!PushService::instance().messageCallback(), "the root takes its callback along");
    }

    void frameFollowsTheSessionInPlace()
    {
        // A computer set to English: the program's language decides all the same.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // No locale is stored and the machine default is English, yet the app comes up in Arabic,
        // right to left. This holds for Qt's own strings too: "OK" from QPlatformTheme translates
        // to Arabic.
        RootFixture root({.online = false});
        QTRY_COMPARE(root.app->router()->location(), u"/login"_s);
        QTRY_VERIFY(root.bannerShown());
        const QPointer<QWidget> page = root.page();
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), u"حسنًا"_s);
        QCOMPARE(root.app->locale().language(), QLocale::Arabic);
        QCOMPARE(page->locale().language(), QLocale::Arabic);

        // Switching to English changes the direction, the page's locale, the banner text and Qt's
        // own translations, all on the same page object.
        QCoro::waitFor(root.app->session()->setLocale(u"en"_s));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(page->locale().language(), QLocale::English);
        QCOMPARE(root.app->frame()->banner()->text(), S(false)(u"offlineBanner"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), u"OK"_s);
        saveScreenshot(root.app.get(), u"root_offline_banner_switched_en"_s);

        // The fade widget must exist right after the switch and disappear later, and the page must
        // still be the same one.
        QCoro::waitFor(root.app->session()->setTheme(::ThemeMode::Dark));
        QVERIFY(root.app->frame()->settings().dark);
        QVERIFY2(root.app->frame()->findChild<QWidget *>(u"themeFade"_s),
                 "the old look fades out over the new one");
        QTRY_VERIFY(!root.app->frame()->findChild<QWidget *>(u"themeFade"_s));
        QCOMPARE(root.page(), page.data());
        QVERIFY(page);
        saveScreenshot(root.app.get(), u"root_offline_banner_dark_en"_s);
        QCoro::waitFor(root.app->session()->setLocale(u"ar"_s));
        saveScreenshot(root.app.get(), u"root_offline_banner_dark_ar"_s);
    }

    void signedInPagesLookRight()
    {
        RootFixture root({.storedSession = true});
        QTRY_COMPARE(root.app->router()->location(), u"/home"_s);
        saveScreenshot(root.app.get(), u"root_home_ar"_s);
        // A non-numeric patient id gives the not-found page. The language switch below redraws it
        // in English.
        root.app->router()->go(u"/patients/abc"_s);
        QVERIFY(root.app->router()->findChild<QWidget *>(u"notFoundPage"_s));
        saveScreenshot(root.app.get(), u"root_not_found_ar"_s);
        QCoro::waitFor(root.app->session()->setLocale(u"en"_s));
        saveScreenshot(root.app.get(), u"root_not_found_en"_s);
    }

    void requiredUpdateFollowsTheConnection()
    {
        RootFixture root({.storedSession = true});
        // The server reports version 2.0 as required, and the restored session is sent to the
        // update page.
        root.server().on("GET",
                         u"/lookups/settings"_s,
                         ScriptedReply::json(200, QJsonObject{{u"app_version"_s, u"2.0"_s}}));
        QTRY_COMPARE(root.app->router()->location(), u"/update"_s);

        // Offline the required version is not known to be current: the user goes on working.
        root.app->api()->offline()->markOffline();
        // Compared without waiting, so the redirect must already have happened inside
        // markOffline() and inside markOnline().
        QCOMPARE(root.app->router()->location(), u"/home"_s);
        root.app->api()->offline()->markOnline();
        QCOMPARE(root.app->router()->location(), u"/update"_s);
    }
};

QTEST_MAIN(TestRoot)
#include "tst_root.moc"
