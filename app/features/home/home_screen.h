#pragma once

#include "core/l10n/app_strings.h"
#include "data/page_load.h"
#include "features/home/home_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AdBannerCarousel;
class DashboardTile;
class DesktopWidthWatcher;
class DesktopScrollBody;
class HttpClient;
class LoadStatus;
class NotificationBellButton;
class QGridLayout;
class QLabel;
class QVBoxLayout;
class SessionView;

// The home dashboard ("/home"), where sign-in and start-up lead: this month's figures as four
// tiles leading to the patients, analytics and appointments pages, and the server's feed (ad
// carousel, exchange rates, news), each section behind its switch. It reads "/analytics" for the
// figures and "/home" for the feed, one after the other; a failure keeps what was shown and
// raises one flash, and only a first load without figures shows the error panel. F5 reloads.
class HomeScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeScreen)

public:
    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    const HomeRules::LoadState &state() const { return m_state; }
    bool isLoading() const { return m_state.loading; }

    // A section's switch: "ads_enabled", "news_enabled" or "rates_enabled".
    bool flag(QStringView key) const;

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

private:
    S strings() const;
    QCoro::Task<> load(bool silent);

    QWidget *buildAppBar();
    void retranslate();
    void rebuildContent();
    void rebuildCarousel();
    void rebuildFeedSections();
    QWidget *buildStats();
    QWidget *sectionTitle();
    void refreshStats();
    void arrangeStats();
    void refreshStatus();
    void tapStat(int order);

    HomeRules::LoadState m_state;
    PageLoad m_load{"home load", [this](bool silent) { return load(silent); }};

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_greeting = nullptr;
    QLabel *m_clinic = nullptr;
    NotificationBellButton *m_bell = nullptr;
    LoadStatus *m_status = nullptr;
    DesktopScrollBody *m_body = nullptr;
    QPointer<AdBannerCarousel> m_carousel;
    QWidget *m_adsGap = nullptr;
    QLabel *m_statsTitle = nullptr;
    QLabel *m_statsPeriod = nullptr;
    QWidget *m_stats = nullptr;
    QGridLayout *m_statsGrid = nullptr;
    QList<DashboardTile *> m_tiles;
    QWidget *m_feedHost = nullptr;
    QVBoxLayout *m_feedColumn = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
};
