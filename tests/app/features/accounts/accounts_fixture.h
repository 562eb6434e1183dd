/*
 * Opens the accounts page in a window of its own for widget tests, with the server's "/analytics"
 * answer scripted first. The constructor scripts that answer before open() creates the screen, so
 * the first load already gets it. Every helper that reads `screen` needs open() to have run first.
 * Finding rows relies on processEvents(), because the list builds rows lazily and new widgets show
 * only once their posted events run. The request helpers read the server's record, so a test can
 * check what the page sent.
 */
#pragma once

// The clinic accounts page in a window of its own against the loopback server (the home
// dashboard's harness), with an "/analytics" reply holding every kind of row.

#include "dashboard_harness.h"

#include "core/widgets/modal_layer.h"
#include "core/widgets/recycled_list.h"
#include "features/accounts/accounts_screen.h"

#include <QJsonDocument>
#include <QTest>

// Builds the per-currency totals shape (USD and SYP) that the page's figures read.
inline QJsonObject perCurrency(double usd, double syp)
{
    return QJsonObject{{u"USD"_s, usd}, {u"SYP"_s, syp}};
}

// The totals match the item lists. Expenses are 400 + 20 = 420 USD and 75000 SYP. Lab costs are
// 300 + 12.125 = 312.125 USD and 90000 SYP. Net profit is 150.5 − 420 − 312.125 = −581.625 USD and
// 250000 − 75000 − 90000 = 85000 SYP, with debts left out of it.
inline QJsonObject demoAnalytics()
{
    // The second income item has no patient name or notes, so the page's fallbacks for missing
    // fields get rendered.
    const QJsonArray income{QJsonObject{{u"patient_name"_s, u"Lina Haddad"_s},
                                        {u"date"_s, u"2026-12-14"_s},
                                        {u"notes"_s, u"Crown, second visit"_s},
                                        {u"amount"_s, 150.5},
                                        {u"currency"_s, u"USD"_s}},
                            QJsonObject{{u"date"_s, u"2026-12-10"_s},
                                        {u"amount"_s, 250000},
                                        {u"currency"_s, u"SYP"_s}}};
    const QJsonArray expenses{QJsonObject{{u"id"_s, 41},
                                          {u"name"_s, u"Clinic rent"_s},
                                          {u"type"_s, u"rent"_s},
                                          {u"date"_s, u"2026-12-01"_s},
                                          {u"amount"_s, 400},
                                          {u"currency"_s, u"USD"_s}},
                              QJsonObject{{u"id"_s, 42},
                                          {u"name"_s, u"Impression trays"_s},
                                          {u"type"_s, u"lab"_s},
                                          {u"date"_s, u"2026-12-03"_s},
                                          {u"amount"_s, 75000},
                                          {u"currency"_s, u"SYP"_s}},
                              // An id that is no integer: shown, never deleted by a guessed path.
                              QJsonObject{{u"id"_s, u"43"_s},
                                          {u"name"_s, u"Gloves"_s},
                                          {u"amount"_s, 20},
                                          {u"currency"_s, u"USD"_s}}};
    // Lab 7 appears twice, once in USD owing 180 and once in SYP fully paid with no patients,
    // giving the separate keys "7-USD" and "7-SYP". Lab 9 carries a three-decimal amount.
    const QJsonArray labs{QJsonObject{{u"lab_id"_s, 7},
                                      {u"lab_name"_s, u"Orion Dental Lab"_s},
                                      {u"currency"_s, u"USD"_s},
                                      {u"total"_s, 300},
                                      {u"paid"_s, 120},
                                      {u"remaining"_s, 180},
                                      {u"patients"_s,
                                       QJsonArray{QJsonObject{{u"patient_name"_s, u"Lina Haddad"_s},
                                                              {u"total"_s, 200},
                                                              {u"paid"_s, 120},
                                                              {u"remaining"_s, 80}},
                                                  QJsonObject{{u"patient_name"_s, u"Omar Saleh"_s},
                                                              {u"total"_s, 100},
                                                              {u"paid"_s, 0},
                                                              {u"remaining"_s, 100}}}}},
                          QJsonObject{{u"lab_id"_s, 7},
                                      {u"lab_name"_s, u"Orion Dental Lab"_s},
                                      {u"currency"_s, u"SYP"_s},
                                      {u"total"_s, 90000},
                                      {u"paid"_s, 90000},
                                      {u"remaining"_s, 0},
                                      {u"patients"_s, QJsonArray{}}},
                          QJsonObject{{u"lab_id"_s, 9},
                                      {u"lab_name"_s, u"Sham Ceramics"_s},
                                      {u"currency"_s, u"USD"_s},
                                      {u"total"_s, 12.125},
                                      {u"paid"_s, 0},
                                      {u"remaining"_s, 12.125},
                                      {u"patients"_s,
                                       QJsonArray{QJsonObject{{u"patient_name"_s, u"Omar Saleh"_s},
                                                              {u"total"_s, 12.125},
                                                              {u"paid"_s, 0},
                                                              {u"remaining"_s, 12.125}}}}}};
    const QJsonArray debts{QJsonObject{{u"patient_name"_s, u"Omar Saleh"_s},
                                       {u"remaining_amount"_s, 320},
                                       {u"currency"_s, u"USD"_s},
                                       {u"date"_s, u"2026-12-08"_s}}};
    return QJsonObject{{u"income"_s, perCurrency(150.5, 250000)},
                       {u"expenses"_s, perCurrency(420, 75000)},
                       {u"lab_costs"_s, perCurrency(312.125, 90000)},
                       {u"debts"_s, perCurrency(320, 0)},
                       {u"net_profit"_s, perCurrency(-581.625, 85000)},
                       {u"income_items"_s, income},
                       {u"expense_items"_s, expenses},
                       {u"lab_groups"_s, labs},
                       {u"debt_items"_s, debts}};
}

struct AccountsFixture
{
    DashboardHarness h;
    AccountsScreen *screen = nullptr;

    // Any JSON value can replace the demo, so a test can load a reply of another shape.
    explicit AccountsFixture(const QJsonValue &reply = demoAnalytics())
    {
        h.server.on("GET", u"/analytics"_s, ScriptedReply::json(200, reply));
    }

    // Tall enough for every row of the demo reply to be made.
    bool open(int width = 1100, int height = 2000)
    {
        // The factory builds the screen under the parent widget the harness passes in.
        screen = h.open<AccountsScreen>(
            width, [](QWidget *w) { return new AccountsScreen(w); }, height);
        // Returns waitForLoad's result, so a false return means the first load did not finish.
        return waitForLoad(screen);
    }

    ModalDialog *dialog() const { return waitForTopmostDialog(h.window.get()); }

    // Found by object name, so renaming "accountsBody" on the screen breaks every caller.
    RecycledList *list() const { return screen->findChild<RecycledList *>(u"accountsBody"_s); }

    // The group's row, scrolled into view when it is not made yet. Widgets added to a shown page
    // show once their posted show has run.
    QWidget *labGroup(const QString &key) const
    {
        // Starting at −1 searches the rows already made before any scrolling. After that, each row
        // is scrolled to in turn and the search runs again. Null comes back only when no row up to
        // count() shows the key.
        for (int row = -1; row < list()->count(); ++row) {
            if (row >= 0)
                list()->scrollToRow(row);
            // Lets the posted show events run; without this, a group just made would not yet count
            // as visible.
            QCoreApplication::processEvents();
            for (QWidget *group : screen->findChildren<QWidget *>(u"labGroup"_s)) {
                // The visibility check skips hidden widgets that may still carry the key.
                if (group->property("key").toString() == key && group->isVisibleTo(screen))
                    return group;
            }
        }
        return nullptr;
    }

    // The shown widgets of that name, top to bottom (the list's rows are made in any order).
    QList<QWidget *> shown(const QString &name) const
    {
        // Runs pending events first so widgets made by earlier scrolling are shown.
        QCoreApplication::processEvents();
        QList<QWidget *> found;
        for (QWidget *w : screen->findChildren<QWidget *>(name)) {
            if (w->isVisibleTo(screen))
                found.append(w);
        }
        // A stable sort keeps widgets at the same height in findChildren order.
        std::stable_sort(found.begin(), found.end(), [this](QWidget *a, QWidget *b) {
            return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
        });
        return found;
    }

    // The last match wins, so repeated requests give the newest one, and null comes back when none
    // matched.
    const RecordedRequest *last(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *found = nullptr;
        for (const RecordedRequest &request : h.server.requests()) {
            if (request.method == method && request.path == path)
                found = &request;
        }
        return found;
    }

    QJsonObject bodyOf(const QByteArray &method, const QString &path) const
    {
        const RecordedRequest *request = last(method, path);
        // Gives an empty object when no such request was made or its body is not a JSON object.
        return request ? QJsonDocument::fromJson(request->body).object() : QJsonObject();
    }
};
