// The home dashboard against the loopback server: the two loads and their failures, the feed's
// switches, the tiles' navigation, the carousel's paging and taps, and the news sheet.

#include "dashboard_harness.h"

#include "core/widgets/app_flash.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "core/widgets/soft_card.h"
#include "features/common/dashboard_tile.h"
#include "features/home/ad_banner_carousel.h"
#include "features/home/home_screen.h"
#include "features/home/news_section.h"

#include "router/router.h"

#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Widget tests drive the home dashboard and its feed sections against a scripted loopback server
// held by DashboardHarness. They check the requests sent, what LoadStatus shows, flash messages,
// tile values and navigation. FakeCarouselTimer replaces the carousel's clock: it records the
// requested interval and the start count, and fire() emits timeout by hand, so paging can be
// stepped without waiting. Helpers build analytics figures, ads and failing replies, and read tile
// values or the current flash. The screen's routes are scripted before it opens, because its two
// loads go out on opening.
class FakeCarouselTimer final : public CarouselTimer
{
public:
    // Set while running and cleared by stop; isActive is judged from this alone.
    std::optional<std::chrono::milliseconds> interval;
    // Counts start calls, so a test can tell a restarted timer from one left running.
    int starts = 0;

    void start(std::chrono::milliseconds every) override
    {
        interval = every;
        ++starts;
    }
    void stop() override { interval.reset(); }
    bool isActive() const override { return interval.has_value(); }
    // Emits timeout whether or not the timer is active, which lets a test check that a single ad
    // ignores ticks.
    void fire() { Q_EMIT timeout(); }
};

// Builds an analytics reply with the given patient totals and fixed treatment and appointment
// totals of 31 and 12.
QJsonObject figures(int patients, int fresh = 2)
{
    return QJsonObject{{u"patients"_s, QJsonObject{{u"total"_s, patients}, {u"new"_s, fresh}}},
                       {u"treatments"_s, QJsonObject{{u"total"_s, 31}}},
                       {u"appointments"_s, QJsonObject{{u"total"_s, 12}}}};
}

// An Undefined id or link leaves that key out. Any other value, null or text included, is stored
// as given.
QJsonObject ad(const QJsonValue &id, const QString &title, const QJsonValue &link = {})
{
    QJsonObject o{{u"title"_s, title}, {u"company_name"_s, u"Dental Supply Co."_s}};
    if (!id.isUndefined())
        o.insert(u"id"_s, id);
    if (!link.isUndefined())
        o.insert(u"link_url"_s, link);
    return o;
}

// Ads get ids 1 to count, and their titles are numbered the same way.
QList<QJsonObject> ads(int count)
{
    QList<QJsonObject> list;
    for (int i = 0; i < count; ++i)
        list.append(ad(i + 1, u"Offer "_s + QString::number(i + 1)));
    return list;
}

// A 500 reply whose message field is the text the screen is expected to show or flash.
ScriptedReply failing(const QString &message)
{
    return ScriptedReply::json(500, QJsonObject{{u"message"_s, message}});
}

// Tiles are found by statTile_ plus their label. A missing tile reads as an empty string, so the
// comparison fails instead of dereferencing null.
QString tileValue(QWidget *screen, const QString &label)
{
    auto *tile = screen->findChild<DashboardTile *>(u"statTile_"_s + label);
    return tile ? tile->value() : QString();
}

// Empty when the window shows no flash, which matches the null QString used in the data rows.
QString flashMessage(QWidget *window)
{
    AppFlash *flash = AppFlash::current(window);
    return flash ? flash->message() : QString();
}

} // namespace

class TestHomeScreen final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadFailures_data();
    void loadFailures();
    void failedReloadKeepsThePage();
    void sectionsFollowTheirSwitches_data();
    void sectionsFollowTheirSwitches();
    void tilesNavigate();
    void carouselPagesOnTheClockAndWraps();
    void carouselTimerFollowsTheAdCount();
    void adTap_data();
    void adTap();
    void newsSheetShowsTheBodyAsPlainText();
};

// The first load: "/analytics" then "/home", whatever the first gave.
void TestHomeScreen::loadFailures_data()
{
    // When analytics fails, the page shows the error state and nothing is flashed, even if the
    // feed failed too. A feed failure alone keeps the content and flashes its message.
    QTest::addColumn<bool>("analyticsFails");
    QTest::addColumn<bool>("feedFails");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("flash");
    QTest::newRow("analytics fails") << true << false << int(LoadStatus::Shown::Error) << QString();
    QTest::newRow("feed fails") << false << true << int(LoadStatus::Shown::Content)
                                << u"feed down"_s;
    QTest::newRow("both fail") << true << true << int(LoadStatus::Shown::Error) << QString();
}

void TestHomeScreen::loadFailures()
{
    QFETCH(bool, analyticsFails);
    QFETCH(bool, feedFails);
    QFETCH(int, shown);
    QFETCH(QString, flash);
    DashboardHarness h;
    h.server.on("GET",
                u"/analytics"_s,
                analyticsFails ? failing(u"analytics down"_s)
                               : ScriptedReply::json(200, figures(40)));
    h.server.on("GET",
                u"/home"_s,
                feedFails ? failing(u"feed down"_s)
                          : ScriptedReply::json(200, QJsonObject{{u"news_enabled"_s, false}}));
    auto *screen = h.open<HomeScreen>(1200, [](QWidget *w) { return new HomeScreen(w); });
    QVERIFY(waitForLoad(screen));

    // Both loads are sent even when analytics fails, and the analytics request carries no from
    // query.
    QCOMPARE(h.server.requestCount(), 2);
    QCOMPARE(h.server.requests()[0].path, u"/analytics"_s);
    QVERIFY(!h.server.requests()[0].queryValue(u"from"_s));
    QCOMPARE(h.server.requests()[1].path, u"/home"_s);
    auto *status = screen->findChild<LoadStatus *>(u"homeStatus"_s);
    QCOMPARE(int(status->shown()), shown);
    QCOMPARE(flashMessage(h.window.get()), flash);
    if (analyticsFails) {
        QVERIFY(screen->state().error);
        QCOMPARE(screen->state().error->message(), u"analytics down"_s);
        // The feed that did arrive is kept for when the figures come.
        QCOMPARE(screen->state().feed.has_value(), !feedFails);
    } else {
        QCOMPARE(tileValue(screen, u"patients"_s), u"40"_s);
    }
}

// After a good load, F5 reloads both parts. With both now failing, the content, the tile figures
// and the news section stay, and only the analytics failure is flashed.
void TestHomeScreen::failedReloadKeepsThePage()
{
    DashboardHarness h;
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, figures(40, 3)));
    h.server.on("GET", u"/home"_s, ScriptedReply::json(200, QJsonObject{{u"news_enabled"_s, 1}}));
    auto *screen = h.open<HomeScreen>(1200, [](QWidget *w) { return new HomeScreen(w); });
    QVERIFY(waitForLoad(screen));
    QCOMPARE(screen->findChild<QLabel *>(u"homeGreeting"_s)->text(), u"Welcome Rana"_s);

    h.server.on("GET", u"/analytics"_s, failing(u"analytics down"_s));
    h.server.on("GET", u"/home"_s, failing(u"feed down"_s));
    QSignalSpy loaded(screen, &HomeScreen::loadFinished);
    QTest::keyClick(screen->findChild<QWidget *>(u"statTile_patients"_s)->focusProxy(), Qt::Key_F5);
    QVERIFY(loaded.wait(5000));
    // Four requests: the two from the first load plus the two from the reload.
    QCOMPARE(h.server.requestCount(), 4);
    QCOMPARE(int(screen->findChild<LoadStatus *>(u"homeStatus"_s)->shown()),
             int(LoadStatus::Shown::Content));
    QCOMPARE(tileValue(screen, u"patients"_s), u"40"_s);
    QCOMPARE(tileValue(screen, u"newPatients"_s), u"3"_s);
    QVERIFY(screen->findChild<NewsSection *>());
    QCOMPARE(flashMessage(h.window.get()), u"analytics down"_s);
}

// The feed's own switch decides each section. Where the ads switch is absent or null, the public
// setting injected into the session decides instead. Text "true" turns ads off, 1 and "1" turn
// rates and news on, and the text "yes" turns news off. With no switch at all, rates and news
// still show in this session.
void TestHomeScreen::sectionsFollowTheirSwitches_data()
{
    QTest::addColumn<QJsonObject>("feed");
    QTest::addColumn<bool>("adsSetting");
    QTest::addColumn<bool>("carousel");
    QTest::addColumn<bool>("rates");
    QTest::addColumn<bool>("news");
    const QJsonArray twoAds{ad(1, u"A"_s), ad(2, u"B"_s)};
    QTest::newRow("text true hides, 1 and \"1\" show") << QJsonObject{{u"ads_enabled"_s, u"true"_s},
                                                                      {u"ads"_s, twoAds},
                                                                      {u"rates_enabled"_s, 1},
                                                                      {u"news_enabled"_s, u"1"_s}}
                                                       << true << false << true << true;
    QTest::newRow("absent switches: the public settings")
        << QJsonObject{{u"ads"_s, twoAds}} << false << false << true << true;
    QTest::newRow("null switch: the public settings")
        << QJsonObject{{u"ads_enabled"_s, QJsonValue::Null}, {u"ads"_s, twoAds}} << true << true
        << true << true;
    QTest::newRow("all off") << QJsonObject{{u"ads_enabled"_s, false},
                                            {u"rates_enabled"_s, 0},
                                            {u"news_enabled"_s, u"yes"_s},
                                            {u"ads"_s, twoAds}}
                             << true << false << false << false;
}

void TestHomeScreen::sectionsFollowTheirSwitches()
{
    QFETCH(QJsonObject, feed);
    QFETCH(bool, adsSetting);
    QFETCH(bool, carousel);
    QFETCH(bool, rates);
    QFETCH(bool, news);
    DashboardHarness h;
    // The public ads setting lives in the session's services map, which is consulted when the
    // feed's switch is absent or null.
    h.session.services.insert(u"ads_enabled"_s, adsSetting);
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, figures(1)));
    h.server.on("GET", u"/home"_s, ScriptedReply::json(200, feed));
    auto *screen = h.open<HomeScreen>(1200, [](QWidget *w) { return new HomeScreen(w); });
    QVERIFY(waitForLoad(screen));
    // Lets queued events settle before visibility and children are read.
    QCoreApplication::processEvents();

    auto *shownCarousel = screen->findChild<AdBannerCarousel *>();
    // The carousel can exist while hidden, so both its presence and its visibility are checked.
    QCOMPARE(shownCarousel != nullptr && shownCarousel->isVisible(), carousel);
    QCOMPARE(screen->findChild<QWidget *>(u"damascusRatesCard"_s) != nullptr, rates);
    auto *newsSection = screen->findChild<NewsSection *>();
    QCOMPARE(newsSection != nullptr, news);
    if (news) {
        // On, with no news: the title and the empty text.
        QVERIFY(newsSection->findChild<QLabel *>(u"newsTitle"_s));
        QVERIFY(newsSection->findChild<QWidget *>(u"newsEmpty"_s));
    }
    // The feed carries no currencies, so an enabled rates card shows its empty label.
    if (rates)
        QVERIFY(screen->findChild<QLabel *>(u"ratesEmpty"_s));
}

// Builds a router with three tab branches and a separate top-level analytics page. The treatments
// tile pushes analytics on top of the dashboard, while the appointments tile switches to the third
// branch and leaves nothing to pop.
void TestHomeScreen::tilesNavigate()
{
    DashboardHarness h;
    h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, figures(1)));
    h.server.on("GET", u"/home"_s, ScriptedReply::json(200, QJsonObject{}));
    const auto page = [](const QString &path) {
        // Every path except /home gets a named placeholder widget, which is enough for the router
        // to show a page there.
        return RouteNode::page(path, [path](const RouteState &, QWidget *parent) -> QWidget * {
            if (path == u"/home")
                return new HomeScreen(parent);
            auto *placeholder = new QWidget(parent);
            placeholder->setObjectName(u"page:"_s + path);
            return placeholder;
        });
    };
    std::vector<std::vector<RouteNode>> tabs;
    for (const QString &path : {u"/home"_s, u"/patients"_s, u"/appointments"_s})
        tabs.push_back({page(path)});
    RouterConfig config;
    config.initialLocation = u"/home"_s;
    config.routes.push_back(RouteNode::branches(
        [](BranchShell *shell, QWidget *parent) -> QWidget * {
            auto *frame = new QWidget(parent);
            (new QVBoxLayout(frame))->addWidget(shell);
            return frame;
        },
        std::move(tabs)));
    config.routes.push_back(page(u"/analytics"_s));
    Router *router = nullptr;
    h.open<QWidget>(1200, [&](QWidget *w) {
        router = new Router(std::move(config), w);
        return router;
    });
    auto *home = h.window->findChild<HomeScreen *>();
    QVERIFY(home);
    QVERIFY(waitForLoad(home));

    // Focus goes to the tile's card so Return activates it from the keyboard; the appointments
    // tile is then tried with the mouse.
    home->findChild<DashboardTile *>(u"statTile_treatments"_s)->findChild<SoftCard *>()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(router->path(), u"/analytics"_s);
    QVERIFY2(router->canPop(), "analytics opens on top of the dashboard");
    router->pop();
    QTRY_COMPARE(router->path(), u"/home"_s);

    QTest::mouseClick(home->findChild<DashboardTile *>(u"statTile_appointments"_s)
                          ->findChild<SoftCard *>(),
                      Qt::LeftButton);
    QTRY_COMPARE(router->path(), u"/appointments"_s);
    // Branch index 2 is the appointments tab, in the order the tabs were pushed.
    QCOMPARE(router->currentBranch(), 2);
    QVERIFY(!router->canPop());
}

// With three ads the fake timer starts at 4000 ms. Each tick animates to the next page, and the
// last page wraps to 0, with position settling on the index once the animation ends.
void TestHomeScreen::carouselPagesOnTheClockAndWraps()
{
    DashboardHarness h;
    auto timer = std::make_unique<FakeCarouselTimer>();
    FakeCarouselTimer *clock = timer.get();
    auto *carousel = h.open<AdBannerCarousel>(900, [&](QWidget *w) {
        return new AdBannerCarousel(ads(3), h.api.get(), w, std::move(timer));
    });
    QTRY_VERIFY(clock->isActive());
    QCOMPARE(*clock->interval, 4000ms);
    QCOMPARE(carousel->layoutDirection(), Qt::LeftToRight);
    QVERIFY(carousel->findChild<QWidget *>(u"adDots"_s)->isVisible());

    // Starting at page 0, four ticks visit 1, 2, then wrap to 0 and go on to 1.
    for (const int expected : {1, 2, 0, 1}) {
        clock->fire();
        QVERIFY(carousel->isAnimating());
        QTRY_VERIFY(!carousel->isAnimating());
        QCOMPARE(carousel->currentIndex(), expected);
        QCOMPARE(carousel->position(), double(expected));
    }
}

// The timer runs only while two or more ads are held. One ad stops it and hides the dots, a list
// of the same length leaves the running timer untouched, and an empty list hides the carousel.
void TestHomeScreen::carouselTimerFollowsTheAdCount()
{
    DashboardHarness h;
    auto timer = std::make_unique<FakeCarouselTimer>();
    FakeCarouselTimer *clock = timer.get();
    auto *carousel = h.open<AdBannerCarousel>(900, [&](QWidget *w) {
        return new AdBannerCarousel(ads(1), h.api.get(), w, std::move(timer));
    });
    // A short wait lets any deferred start happen before its absence is checked.
    QTest::qWait(20);
    QVERIFY2(!clock->isActive(), "one ad: no timer");
    QVERIFY(!carousel->findChild<QWidget *>(u"adDots"_s)->isVisible());
    clock->fire();
    QVERIFY2(!carousel->isAnimating(), "one ad: no paging");

    carousel->setAds(ads(2));
    QVERIFY(clock->isActive());
    QVERIFY(carousel->findChild<QWidget *>(u"adDots"_s)->isVisible());
    const int starts = clock->starts;
    carousel->setAds(ads(2));
    QCOMPARE(clock->starts, starts); // the same length keeps the running timer
    carousel->setAds(ads(1));
    QVERIFY(!clock->isActive());
    carousel->setAds({});
    QVERIFY2(!carousel->isVisible(), "no ads: the carousel takes no room");
}

// The click report is POSTed only for an integer id, and the link opens only for an http or https
// URL. The two decisions are independent, and a failed report still opens the link.
void TestHomeScreen::adTap_data()
{
    QTest::addColumn<QJsonObject>("ad");
    QTest::addColumn<ScriptedReply>("clickReply");
    QTest::addColumn<QString>("reportPath");
    QTest::addColumn<QString>("opened");
    const ScriptedReply ok = ScriptedReply::json(200, QJsonObject{});
    QTest::newRow("id and link: report, then open")
        << ad(7, u"A"_s, u"https://example.org/offer"_s) << ok << u"/ads/7/click"_s
        << u"https://example.org/offer"_s;
    QTest::newRow("no id: open only") << ad(QJsonValue(), u"A"_s, u"https://example.org/x"_s) << ok
                                      << QString() << u"https://example.org/x"_s;
    QTest::newRow("id as text: open only") << ad(u"7"_s, u"A"_s, u"http://example.org/x"_s) << ok
                                           << QString() << u"http://example.org/x"_s;
    QTest::newRow("file link: report, never open")
        << ad(3, u"A"_s, u"file:///etc/hosts"_s) << ok << u"/ads/3/click"_s << QString();
    QTest::newRow("no link: report only") << ad(4, u"A"_s) << ok << u"/ads/4/click"_s << QString();
    QTest::newRow("failed report still opens")
        << ad(5, u"A"_s, u"https://example.org/y"_s) << failing(u"nope"_s) << u"/ads/5/click"_s
        << u"https://example.org/y"_s;
}

void TestHomeScreen::adTap()
{
    QFETCH(QJsonObject, ad);
    QFETCH(ScriptedReply, clickReply);
    QFETCH(QString, reportPath);
    QFETCH(QString, opened);
    DashboardHarness h;
    // Every request gets the row's reply, so the report route needs no script of its own.
    h.server.setFallback([&](const RecordedRequest &) { return clickReply; });
    auto *carousel = h.open<AdBannerCarousel>(900, [&](QWidget *w) {
        return new AdBannerCarousel({ad}, h.api.get(), w);
    });
    const int writesBefore = h.refresh.version();
    QWidget *pager = carousel->findChild<QWidget *>(u"adPager"_s);
    // Clicking the pager's centre taps the one ad shown.
    QTest::mouseClick(pager, Qt::LeftButton, {}, pager->rect().center());
    // With nothing to open there is no event to wait on, so the test waits a fixed time before
    // counting requests, longer when a report is expected.
    if (!opened.isEmpty())
        QTRY_COMPARE(h.launched, QStringList{opened});
    else
        QTest::qWait(reportPath.isEmpty() ? 50 : 300);
    if (reportPath.isEmpty()) {
        QCOMPARE(h.server.requestCount(), 0);
    } else {
        QTRY_COMPARE(h.server.requestCount(), 1);
        QCOMPARE(h.server.lastRequest().method, "POST");
        QCOMPARE(h.server.lastRequest().path, reportPath);
        // The report carries no body; the path alone names the ad.
        QVERIFY(h.server.lastRequest().body.isEmpty());
    }
    QCOMPARE(h.launched, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(h.refresh.version(), writesBefore); // a click report changes no practice data
}

// Two items, one full and one with only a title, check that the missing excerpt and source labels
// are left out. Tapping the first card opens a bottom sheet whose body keeps the markup and
// ampersand as literal text, and Escape closes the sheet.
void TestHomeScreen::newsSheetShowsTheBodyAsPlainText()
{
    DashboardHarness h;
    const QString body = u"<b>Not bold</b>\nSecond line & more"_s;
    const QJsonObject item{{u"title"_s, u"Clinic hours"_s},
                           {u"excerpt"_s, u"Short"_s},
                           {u"body"_s, body}};
    auto *news = h.open<NewsSection>(900, [&](QWidget *w) {
        return new NewsSection({item, QJsonObject{{u"title"_s, u"Bare"_s}}},
                               u"News"_s,
                               u"No news"_s,
                               h.api->baseUrl(),
                               w);
    });
    const QList<SoftCard *> cards = news->findChildren<SoftCard *>(u"newsCard"_s);
    QCOMPARE(cards.size(), 2);
    QVERIFY(cards[0]->findChild<ParagraphLabel *>(u"newsExcerpt"_s));
    QVERIFY(cards[0]->findChild<QWidget *>(u"newsTile"_s));
    QVERIFY(!cards[1]->findChild<ParagraphLabel *>(u"newsExcerpt"_s));
    QVERIFY(!cards[1]->findChild<ParagraphLabel *>(u"newsSource"_s));

    QTest::mouseClick(cards[0], Qt::LeftButton);
    ModalDialog *sheet = nullptr;
    QTRY_VERIFY((sheet = ModalDialog::topmost(h.window.get())));
    QCOMPARE(sheet->options().placement, ModalPlacement::BottomSheet);
    QCOMPARE(sheet->findChild<ParagraphLabel *>(u"newsSheetTitle"_s)->text(), u"Clinic hours"_s);
    QCOMPARE(sheet->findChild<ParagraphLabel *>(u"newsSheetBody"_s)->text(), body);
    QTest::keyClick(sheet, Qt::Key_Escape);
    QTRY_VERIFY(!ModalDialog::topmost(h.window.get()));
}

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
