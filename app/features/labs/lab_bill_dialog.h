#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/money.h"
#include "core/widgets/page_writes.h"

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// What the lab bill dialog hands to the tab.
struct LabBillDraft
{
    QString labName; // trimmed
    Money amount;
    QString currency;
    QDate date;
};

struct LabBillDialogOptions
{
    QString title; // "addLabBill" or "editLabBill", looked up
    QStringList knownNames;
    std::optional<QString> labName;
    std::optional<Money> amount;
    std::optional<QString> currency;
    std::optional<QDate> date; // today when absent
    QStringList currencies;    // the clinic's
    QString defaultCurrency;   // the clinic's
};

using LabBillSubmit = std::function<QCoro::Task<Submitted>(LabBillDraft draft)>;

// Adds or changes a lab bill: the lab's name with the saved names offered while typing, the
// cost, the date and the currency. The submit action sends the request (submit()); the dialog
// saves under itself (saveUnderDialog): a failure is flashed and it stays open with its input.
QCoro::Task<DialogOutcome> showLabBillDialog(QWidget *anchor,
                                             S s,
                                             LabBillDialogOptions options,
                                             LabBillSubmit submit);
