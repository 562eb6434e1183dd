#pragma once

#include "core/l10n/app_strings.h"
#include "core/widgets/page_writes.h"
#include "features/accounts/accounts_rules.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The three dialogs of the clinic accounts page. The settle and delete dialogs run their
// request inside (the page's action sends it through submit(), saveUnderDialog), cannot be
// closed by a click outside or while busy, and stay open with a flash when the request fails;
// when it was sent but never answered they say it may have been recorded and close as
// MaybeSaved. The add-expense dialog only collects the expense: a click outside cancels it and
// the page sends the request after it has closed.

struct SettleLabOptions
{
    QString labName;
    Money remaining;  // above 0
    QString currency; // the group's, as received
};

using SettleSubmit = std::function<QCoro::Task<Submitted>(Money amount, QDate date)>;

QCoro::Task<DialogOutcome> showSettleLabDialog(QWidget *anchor,
                                               S s,
                                               SettleLabOptions options,
                                               SettleSubmit submit);

// `expense` names the expense to delete (AccountsRules::expenseSummary).
QCoro::Task<DialogOutcome> showDeleteExpenseDialog(QWidget *anchor,
                                                   S s,
                                                   QString expense,
                                                   std::function<QCoro::Task<Submitted>()> confirm);

struct ExpenseDialogOptions
{
    QStringList currencies; // the clinic's
    QString currency;       // the one it starts on
};

// The expense typed, or nothing when cancelled.
QCoro::Task<std::optional<AccountsRules::ExpenseDraft>> showAddExpenseDialog(
    QWidget *anchor, S s, ExpenseDialogOptions options);
