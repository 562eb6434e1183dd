#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/money.h"
#include "core/widgets/page_writes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// The two money dialogs of the invoices tab. Each checks its input, hands a small draft to the
// tab's submit action (which sends the request through submit()) and saves under the dialog
// (saveUnderDialog): it closes when the write succeeds; a failure is flashed and the dialog stays
// open with its input. Neither closes on a click outside, nor while saving.

struct InvoiceDraft
{
    Money total;
    QString currency;
};

struct InvoiceFormOptions
{
    QString title;                   // "addInvoice" or "editInvoice", looked up
    std::optional<Money> total;      // the invoice's total when editing
    std::optional<QString> currency; // the invoice's currency when editing
    Money paid;                      // what is already paid on it
    bool locked = false;             // paid on already: the currency stays
    QStringList currencies;          // the clinic's
    QString defaultCurrency;         // the clinic's
};

using InvoiceSubmit = std::function<QCoro::Task<Submitted>(InvoiceDraft draft)>;

// Adds an invoice or changes its total and currency.
QCoro::Task<DialogOutcome> showInvoiceFormDialog(QWidget *anchor,
                                                 S s,
                                                 InvoiceFormOptions options,
                                                 InvoiceSubmit submit);

struct PaymentOptions
{
    Money maximum; // the invoice's remaining amount
    QString invoiceCurrency;
    QStringList currencies; // the clinic's
};

using PaymentSubmit = std::function<QCoro::Task<Submitted>(Money amount, QString currency)>;

// Records one payment, in the invoice's currency and at most its remaining amount.
QCoro::Task<DialogOutcome> showAddPaymentDialog(QWidget *anchor,
                                                S s,
                                                PaymentOptions options,
                                                PaymentSubmit submit);
