#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/money.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ModalDialog;
class QWidget;

// How a money dialog ended. MaybeSaved: the request left but no answer came, so the change may
// have been made; the caller reloads (with the spinner) before anything else can be entered.
enum class DialogOutcome { Cancelled, Saved, MaybeSaved };

// The save step shared by the money dialogs: runs `send` while the dialog shows it is saving,
// then closes it as saved; on a failure it flashes the failure and stays open, except when the
// change may have been saved: then it says so (`maybeSavedText`) and closes as MaybeSaved.
QCoro::Task<> submitMoneyDialog(QPointer<ModalDialog> dialog,
                                std::function<QCoro::Task<>()> send,
                                QString maybeSavedText);
// The outcome of a money dialog from its result code.
DialogOutcome moneyDialogOutcome(int result);

// The two money dialogs of the invoices tab. Each checks its input, hands a small draft to the
// tab's submit action (which sends the request and throws ApiException on failure), waits for
// it, and closes when it succeeds; a failure is flashed and the dialog stays open with its input.
// Neither closes on a click outside, nor while saving.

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

using InvoiceSubmit = std::function<QCoro::Task<>(InvoiceDraft draft)>;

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

using PaymentSubmit = std::function<QCoro::Task<>(Money amount, QString currency)>;

// Records one payment, in the invoice's currency and at most its remaining amount.
QCoro::Task<DialogOutcome> showAddPaymentDialog(QWidget *anchor,
                                                S s,
                                                PaymentOptions options,
                                                PaymentSubmit submit);
