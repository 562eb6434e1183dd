/*
 * Builds the home dashboard widget and drives its two-step load. The constructor lays out an
 * optional app bar, then the ad carousel host, the four stat tiles and the feed column inside a
 * scrolling body wrapped by the load-status panel. load() fetches "/analytics" and then "/home"
 * into the HomeRules::LoadState. rebuildContent() then redraws the carousel, the tile values and
 * the rates and news sections from that state. A session change retranslates the labels and
 * rebuilds the content, and a width change only rearranges the tiles.
 */
#include "features/home/home_screen.h"

#include "core/api/start_task.h"
#include "core/network/http_client.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/layout_items.h"
#include "core/widgets/load_status.h"
#include "core/widgets/session_view.h"
#include "data/server_reads.h"
#include "features/common/dashboard_glyphs.h"
#include "features/common/dashboard_tile.h"
#include "features/common/shell_layout.h"
#include "features/home/ad_banner_carousel.h"
#include "features/home/damascus_rates_card.h"
#include "features/home/news_section.h"
#include "features/notifications/notification_bell.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The widest the scrolling body's content grows; also the gap between the feed's sections and
// below the stats.
constexpr int maxContentWidth = 1120;
constexpr int sectionGap = 20;

// The four figures, in their order: label key, glyph, reply member and where a tap leads.
struct StatSpec
{
    QStringView label;
    Glyph glyph;
    QLatin1StringView group;
    QLatin1StringView member;
    QStringView location;
    // True for a route pushed on top of the current page, false for one that switches the shell's
    // branch.
    bool push;
};

// The order here is the order of m_tiles: tile i shows and opens specs()[i], so the two lists must
// stay the same length and order.
const std::array<StatSpec, 4> &statSpecs()
{
    static const std::array<StatSpec, 4> specs{{
        {u"patients", DashboardGlyph::people, "patients"_L1, "total"_L1, u"/patients", false},
        {u"treatments", DashboardGlyph::medical, "treatments"_L1, "total"_L1, u"/analytics", true},
        {u"appointments",
         DashboardGlyph::event,
         "appointments"_L1,
         "total"_L1,
         u"/appointments",
         false},
        {u"newPatients", DashboardGlyph::personAdd, "patients"_L1, "new"_L1, u"/patients", false},
    }};
    return specs;
}

QCoro::Task<HomeRules::Reply> fetchReply(QPointer<HttpClient> api, QString path)
{
    HomeRules::Reply reply;
    try {
        // A client that is gone is turned into an ApiException here, so it lands in `failure` like
        // any network error instead of escaping the task.
        if (!api)
            throw unreachable();
        reply.value = co_await api->get(std::move(path));
    } catch (const ApiException &error) {
        // Only ApiException is caught; any other exception leaves the coroutine.
        reply.failure = error;
    }
    co_return reply;
}

QLabel *plainLabel(int px, int weight, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(px, weight));
    setTextRole(label, role);
    return label;
}

QWidget *gap(int height, QWidget *parent)
{
    auto *spacer = new QWidget(parent);
    spacer->setFixedHeight(height);
    return spacer;
}

} // namespace

HomeScreen::HomeScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"HomeScreen"_s);
    // A parent, when there is one, is where the published client, session and shell are looked up;
    // otherwise the screen itself is.
    const QWidget *context = parent ? parent : this;
    m_api = published<HttpClient>(context);
    m_session = SessionView::of(context);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Inside the shell its own top bar greets the user.
    if (!ShellLayout::inShellOf(context))
        page->addWidget(buildAppBar());

    m_body = new DesktopScrollBody(maxContentWidth);
    m_body->setObjectName(u"homeBody"_s);
    m_body->setSpacing(0);
    auto *carouselHost = new QWidget;
    carouselHost->setObjectName(u"adsHost"_s);
    auto *carouselColumn = new QVBoxLayout(carouselHost);
    carouselColumn->setContentsMargins(0, 0, 0, 0);
    m_body->addWidget(carouselHost);
    // Kept as a member so rebuildCarousel can hide it when there is no carousel to separate from
    // the stats.
    m_adsGap = gap(sectionGap, nullptr);
    m_body->addWidget(m_adsGap);
    m_body->addWidget(buildStats());
    m_feedHost = new QWidget;
    m_feedHost->setObjectName(u"feedHost"_s);
    m_feedColumn = new QVBoxLayout(m_feedHost);
    m_feedColumn->setContentsMargins(0, 0, 0, 0);
    m_feedColumn->setSpacing(sectionGap);
    m_body->addWidget(m_feedHost);

    // The status panel wraps the scrolling body and takes the page's remaining height, showing the
    // spinner or the error with its retry button over it.
    m_status = new LoadStatus(m_body, this);
    m_status->setObjectName(u"homeStatus"_s);
    connect(m_status, &LoadStatus::retry, this, [this] { m_load.start(); });
    page->addWidget(m_status, 1);

    // Pull-to-refresh has no drag on a desktop: F5 reloads, with the spinner.
    auto *reloadKey = new QShortcut(QKeySequence::Refresh, this);
    // Limits F5 to when focus is inside this screen, so other pages' shortcuts are not taken over.
    reloadKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reloadKey, &QShortcut::activated, this, [this] { m_load.start(); });

    m_watcher = new DesktopWidthWatcher(this);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { arrangeStats(); });
    if (m_session) {
        connect(m_session, &SessionView::changed, this, [this] {
            retranslate();
            rebuildContent();
        });
    }
    // This runs after buildStats, because retranslate writes to the stats title, period and tiles
    // created there. rebuildContent runs before any reply arrives, so the sections start from
    // their switches' session defaults.
    retranslate();
    arrangeStats();
    rebuildContent();

    // Reloads of this page follow the app's data-change notices, through PageLoad.
    m_load.reloadOnDataChange(published<DataRefresh>(context), this);
    m_load.start();
}

HomeScreen::~HomeScreen() = default;

S HomeScreen::strings() const
{
    // Without a session the strings take the Arabic choice.
    return S(m_session ? m_session->isAr() : true);
}

bool HomeScreen::flag(QStringView key) const
{
    const QJsonValue value = m_state.feed ? m_state.feed->value(key) : QJsonValue();
    // The session's answer is the default only for a switch the feed lacks or nulls; without a
    // session that default is on.
    return HomeRules::flag(value, m_session ? m_session->serviceOn(key) : true);
}

// --- loading ---------------------------------------------------------------------------------

QCoro::Task<> HomeScreen::load(bool silent)
{
    // The spinner and the failure to show are the state's own (HomeRules::State).
    const PageLoad::Ticket ticket = m_load.begin(false);
    // Sets the loading flag before refreshStatus, so the spinner shows at once unless a silent
    // reload has figures to keep showing.
    m_state.begin(silent);
    refreshStatus();
    // Guards every resumption: the screen can be destroyed while a request is pending, and
    // touching members after that must not happen.
    const OwnerGuard guard(this);
    const HomeRules::Reply analytics = co_await fetchReply(m_api, u"/analytics"_s);
    if (!guard)
        co_return;
    // The feed is asked for whatever the figures gave.
    const HomeRules::Reply home = co_await fetchReply(m_api, u"/home"_s);
    // A load overtaken by a newer one returns here without touching the state, so only the newest
    // load's replies reach the screen.
    if (!guard || !m_load.isNewest(ticket))
        co_return;
    m_load.end();
    // finish runs before the rebuild so the widgets read the newly held figures and feed. The
    // flash comes after, over the updated page.
    const std::optional<ApiException> flash = m_state.finish(analytics, home);
    rebuildContent();
    if (flash)
        showAppFlash(this, *flash);
    refreshStatus();
    Q_EMIT loadFinished();
}

void HomeScreen::refreshStatus()
{
    std::optional<QString> error;
    if (m_state.error)
        error = appErrorMessage(*m_state.error);
    m_status->setState(m_state.loading, error, false);
}

// --- building --------------------------------------------------------------------------------

QWidget *HomeScreen::buildAppBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(u"homeAppBar"_s);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 12, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_greeting = plainLabel(17, 700, TextRole::Heading, bar);
    m_greeting->setObjectName(u"homeGreeting"_s);
    texts->addWidget(m_greeting);
    m_clinic = plainLabel(13, 400, TextRole::Muted, bar);
    m_clinic->setObjectName(u"homeClinic"_s);
    texts->addWidget(m_clinic);
    row->addLayout(texts, 1);
    m_bell = new NotificationBellButton(QString(), bar);
    row->addWidget(m_bell);
    return bar;
}

void HomeScreen::retranslate()
{
    const S s = strings();
    if (m_greeting) {
        // A missing session gives a default view: the plain "home" greeting and no clinic line.
        const SessionView::View view = m_session ? m_session->view() : SessionView::View();
        m_greeting->setText(HomeRules::greeting(s, view.userName.value_or(QString())));
        const QString &clinic = view.clinicName;
        m_clinic->setText(clinic);
        // The clinic line hides rather than leaving an empty row when the session has no clinic
        // name.
        m_clinic->setVisible(!clinic.isEmpty());
        m_bell->setTooltipText(s(u"notifications"));
    }
    m_statsTitle->setText(s(u"stats"));
    m_statsPeriod->setText(s(u"thisMonth"));
    // Each tile gets the label key of its spec at the same index.
    for (int i = 0; i < int(m_tiles.size()); ++i)
        m_tiles[i]->setLabel(s(statSpecs()[i].label));
    m_status->setRetryLabel(s(u"retry"));
}

QWidget *HomeScreen::sectionTitle()
{
    auto *title = new QWidget;
    title->setObjectName(u"statsTitleRow"_s);
    auto *row = new QHBoxLayout(title);
    row->setContentsMargins(0, 0, 0, 10);
    row->setSpacing(8);
    auto *bar = new QWidget(title);
    bar->setFixedSize(4, 20);
    bar->setStyleSheet(
        u"background: %1; border-radius: 2px;"_s.arg(QColor::fromRgba(AppPalette::gold).name()));
    row->addWidget(bar);
    m_statsTitle = plainLabel(17, 700, TextRole::Heading, title);
    m_statsTitle->setObjectName(u"statsTitle"_s);
    row->addWidget(m_statsTitle);
    row->addStretch(1);
    m_statsPeriod = plainLabel(13, 400, TextRole::Muted, title);
    m_statsPeriod->setObjectName(u"statsPeriod"_s);
    row->addWidget(m_statsPeriod);
    return title;
}

QWidget *HomeScreen::buildStats()
{
    auto *section = new QWidget;
    section->setObjectName(u"statsSection"_s);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, sectionGap);
    column->setSpacing(0);
    column->addWidget(sectionTitle());
    m_stats = new QWidget(section);
    m_stats->setObjectName(u"statsGrid"_s);
    m_statsGrid = new QGridLayout(m_stats);
    m_statsGrid->setContentsMargins(0, 0, 0, 0);
    m_statsGrid->setSpacing(12);
    for (int i = 0; i < int(statSpecs().size()); ++i) {
        auto *tile = new DashboardTile(statSpecs()[i].glyph, true, m_stats);
        tile->setObjectName(u"statTile_"_s + statSpecs()[i].label.toString());
        connect(tile, &DashboardTile::tapped, this, [this, i] { tapStat(i); });
        m_tiles.append(tile);
    }
    column->addWidget(m_stats);
    return section;
}

void HomeScreen::arrangeStats()
{
    // Every tile is removed before placement, so moving between the one-row and two-row grids
    // leaves no tile in its old cell.
    for (DashboardTile *tile : std::as_const(m_tiles))
        m_statsGrid->removeWidget(tile);
    const bool wide = m_watcher->isWide();
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        // Wide puts all four in row 0. Narrow gives a 2×2 grid: i=3 goes to row 3/2 = 1 and column
        // 3%2 = 1.
        if (wide)
            m_statsGrid->addWidget(m_tiles[i], 0, i);
        else
            m_statsGrid->addWidget(m_tiles[i], i / 2, i % 2);
    }
    // In the narrow grid, columns 2 and 3 hold no tiles and get no stretch, so the two used
    // columns share the width evenly.
    for (int c = 0; c < 4; ++c)
        m_statsGrid->setColumnStretch(c, wide || c < 2 ? 1 : 0);
}

void HomeScreen::refreshStats()
{
    for (int i = 0; i < int(m_tiles.size()); ++i) {
        const StatSpec &spec = statSpecs()[i];
        m_tiles[i]->setValue(HomeRules::figure(m_state.figures, spec.group, spec.member));
    }
}

void HomeScreen::tapStat(int order)
{
    Router *router = Router::of(this);
    if (!router)
        return;
    // `order` comes from a tile's index in buildStats, so it is always within the four specs.
    const StatSpec &spec = statSpecs()[order];
    // Analytics opens on top of the dashboard; the other tiles switch the shell's branch.
    if (spec.push)
        router->push(spec.location.toString());
    else
        router->go(spec.location.toString());
}

void HomeScreen::rebuildContent()
{
    rebuildCarousel();
    refreshStats();
    rebuildFeedSections();
}

void HomeScreen::rebuildCarousel()
{
    // Without a feed, or without an "ads" list, the carousel gets an empty list.
    const QList<QJsonObject> ads = m_state.feed ? HomeRules::maps(m_state.feed->value(u"ads"))
                                                : QList<QJsonObject>();
    if (!flag(u"ads_enabled")) {
        // Deleting through the QPointer is a no-op when there is no carousel, and the pointer
        // becomes null after the delete, so the next check sees none.
        delete m_carousel;
    } else if (m_carousel) {
        m_carousel->setAds(ads);
    } else {
        // The carousel host is found by its object name, since it is not kept as a member.
        QWidget *host = m_body->findChild<QWidget *>(u"adsHost"_s);
        m_carousel = new AdBannerCarousel(ads, m_api, host);
        host->layout()->addWidget(m_carousel);
    }
    // The gap shows only under a carousel that has at least one ad.
    m_adsGap->setVisible(m_carousel && !ads.isEmpty());
}

void HomeScreen::rebuildFeedSections()
{
    // The feed sections are recreated on each rebuild: everything in the column is discarded
    // first, so switches and data always come from the current state.
    discardLayoutItems(m_feedColumn);
    const S s = strings();
    if (flag(u"rates_enabled")) {
        // A missing feed or "rates" member gives an undefined value, and toObject() on that is an
        // empty object, which the card receives as its input.
        const QJsonValue rates = m_state.feed ? m_state.feed->value(u"rates") : QJsonValue();
        m_feedColumn->addWidget(
            new DamascusRatesCard(rates.toObject(),
                                  {s(u"damascusRates"), s(u"buy"), s(u"sell"), s(u"emptyRates")},
                                  m_feedHost));
    }
    if (flag(u"news_enabled")) {
        const QList<QJsonObject> news = m_state.feed ? HomeRules::maps(m_state.feed->value(u"news"))
                                                     : QList<QJsonObject>();
        m_feedColumn->addWidget(new NewsSection(news,
                                                s(u"news"),
                                                s(u"emptyNews"),
                                                m_api ? m_api->baseUrl() : QString(),
                                                m_feedHost));
    }
    // With both sections switched off, the host hides, so no empty spaced block stays under the
    // stats.
    m_feedHost->setVisible(m_feedColumn->count() > 0);
}
