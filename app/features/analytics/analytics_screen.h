#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "data/page_load.h"
#include "features/analytics/analytics_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class DashboardTile;
class DesktopScrollBody;
class DesktopWidthWatcher;
class FlowLayout;
class HttpClient;
class LoadStatus;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class SessionView;

// The analytics page ("/analytics"): for a range of days chosen with two date chips (the last
// 30 days at first), the number of treatments and of patients, and for each currency of the
// clinic five money figures (income, expenses, lab costs, debts, net profit), never converted
// between currencies. A failed reload keeps the figures shown and raises a flash. F5 reloads.
class AnalyticsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalyticsScreen)

public:
    explicit AnalyticsScreen(QWidget *parent = nullptr);
    ~AnalyticsScreen() override;

    const AnalyticsRules::DateRange &range() const { return m_range; }
    const std::optional<QJsonObject> &data() const { return m_data; }
    bool isLoading() const { return m_load.isLoading(); }

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

private:
    enum class RangeEnd { From, To };

    S strings() const;
    QCoro::Task<> load(bool silent);
    QCoro::Task<> pickDay(RangeEnd end);

    QWidget *buildToolbar();
    QWidget *buildTiles();
    void retranslate();
    void rebuildBoards();
    QWidget *currencyBoard(const S &s, const QString &currency, QWidget *parent) const;
    void applyWidth();
    void refreshStatus();

    AnalyticsRules::DateRange m_range;
    std::optional<QJsonObject> m_data;
    PageLoad m_load{"analytics load", [this](bool silent) { return load(silent); }};

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    QAbstractButton *m_fromChip = nullptr;
    QAbstractButton *m_toChip = nullptr;
    LoadStatus *m_status = nullptr;
    DesktopScrollBody *m_body = nullptr;
    QList<DashboardTile *> m_tiles;
    QWidget *m_boards = nullptr;
    QVBoxLayout *m_boardColumn = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
};
