#pragma once

#include "core/api/api_exception.h"
#include "core/l10n/app_strings.h"
#include "data/page_load.h"
#include "features/accounts/accounts_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class AccountsRowHeights;
struct AccountsTextWidths;
class DesktopClamp;
class DesktopWidthWatcher;
class HttpClient;
class LoadStatus;
class OutlineBtn;
class PageToolbar;
class QLabel;
class QVBoxLayout;
class RecycledList;
class SessionView;

// The clinic's ledger ("/accounts"): for a period (today, this week from Saturday, this month,
// or a custom range) and optionally one currency, a summary board per currency and the income,
// expenses, laboratory and debts sections, all as the server's "/analytics" gives them; adding
// and deleting expenses and settling what is owed to a lab. Amounts are never converted between
// currencies. A failed reload keeps the figures shown and raises a flash. F5 reloads.
//
// The boards and the sections are the rows of one recycled list: only the rows in view are made,
// and a reload that brings the same reply changes nothing on screen.
class AccountsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsScreen)

public:
    using Period = AccountsRules::Period;

    explicit AccountsScreen(QWidget *parent = nullptr);
    ~AccountsScreen() override;

    Period period() const { return m_period; }
    const AccountsRules::Range &range() const { return m_range; }
    const std::optional<QString> &currencyFilter() const { return m_currency; }
    const std::optional<QJsonObject> &data() const { return m_data; }
    const QSet<QString> &expandedLabs() const { return m_expanded; }
    bool isLoading() const { return m_load.isLoading(); }

    void applyPeriod(Period period);
    void setCurrencyFilter(std::optional<QString> currency);

Q_SIGNALS:
    // A load has ended and its outcome is on screen.
    void loadFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class RangeEnd { From, To };

    S strings() const;
    QCoro::Task<> load(bool silent);
    QCoro::Task<> pickDay(RangeEnd end);
    QCoro::Task<> addExpense();
    QCoro::Task<> deleteExpense(qint64 id, QString expense);
    QCoro::Task<> settleLab(AccountsRules::LabGroup group);
    void afterWrite(bool maybeSaved);

    void rebuildToolbar();
    QWidget *buildRangeRow();
    void refreshRange();
    void buildList();
    void rebuildContent();
    void placeColumn();
    QWidget *makeLine(QWidget *parent);
    QWidget *makeLabGroup(QWidget *parent);
    void bindRow(QWidget *row, int index);
    int rowHeight(int index, int width);
    void refreshStatus();

    Period m_period = Period::month;
    AccountsRules::Range m_range;
    std::optional<QString> m_currency;
    std::optional<QJsonObject> m_data;
    // A write that may have been saved is being checked: nothing else can be entered meanwhile.
    bool m_verifying = false;
    QSet<QString> m_expanded;
    PageLoad m_load{"accounts load", [this](bool silent) { return load(silent); }};

    QPointer<HttpClient> m_api;
    QPointer<SessionView> m_session;

    QLabel *m_title = nullptr;
    QVBoxLayout *m_page = nullptr;
    DesktopClamp *m_toolbarClamp = nullptr;
    PageToolbar *m_toolbar = nullptr;
    QWidget *m_rangeRow = nullptr;
    OutlineBtn *m_fromButton = nullptr;
    OutlineBtn *m_toButton = nullptr;
    LoadStatus *m_status = nullptr;
    RecycledList *m_list = nullptr;
    DesktopWidthWatcher *m_watcher = nullptr;
    // The rows on show and what they were made from.
    QList<AccountsRules::Row> m_rows;
    QJsonObject m_shownData;
    QStringList m_shownCurrencies;
    bool m_shownArabic = true;
    std::unique_ptr<AccountsRowHeights> m_heights;
    // How wide each row's texts are, kept while the rows are: the list measures them at more
    // than one width (with and without its scroll bar, and as the column's margins follow it).
    std::vector<AccountsTextWidths> m_textWidths;
};
