/*
 * Builds the two money dialogs as coroutines. Each makes a ModalDialog with an amount field, a
 * currency caption and picker, and a cancel and save pair, then awaits exec() and maps its result
 * to a DialogOutcome. A save click checks the input, copies the values to send and starts
 * saveUnderDialog, which runs the submit callback under the dialog. The return key in the amount
 * field clicks save, so both routes pass the same checks. The dialog's savingChanged signal drives
 * the save button's busy look and, in the payment dialog, also locks the field and the picker.
 */
#include "features/billing/invoice_dialogs.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/modal_layer.h"
#include "features/billing/billing_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Plain text format makes a looked-up string show literally, even if it contains markup
// characters.
QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFont::cairo(13, 700));
    setTextRole(label, TextRole::Muted);
    return label;
}

// The savingChanged connection keeps the save button busy for exactly as long as the dialog
// reports a save in flight; the object names let each button be found by name.
DialogSaveButton *addSave(ModalDialog *dialog, const S &s)
{
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"dialogCancel"_s);
    auto *save = dialog->addActionButton(new DialogSaveButton(s(u"save")));
    save->setObjectName(u"dialogSave"_s);
    QObject::connect(dialog, &ModalDialog::savingChanged, save, &DialogSaveButton::setBusy);
    return save;
}

// The label callback captures s by value, so the picker can still label codes after the caller's
// scope has ended.
CurrencyPicker *currencyPicker(const S &s,
                               const QStringList &codes,
                               const QString &code,
                               QWidget *parent)
{
    auto *picker = new CurrencyPicker(
        codes, code, [s](const QString &c) { return currencyLabel(s, c); }, parent);
    picker->setObjectName(u"currencyPicker"_s);
    return picker;
}

} // namespace

QCoro::Task<DialogOutcome> showInvoiceFormDialog(QWidget *anchor,
                                                 S s,
                                                 InvoiceFormOptions options,
                                                 InvoiceSubmit submit)
{
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 460,
                                    .escapeKey = EscapeKey::Cancel});
    dialog->setObjectName(u"invoiceFormDialog"_s);
    dialog->setTitle(options.title);
    auto *total = new AppField(s(u"invoiceTotal"),
                               {.inputHints = Qt::ImhFormattedNumbersOnly},
                               dialog);
    total->setObjectName(u"invoiceTotalField"_s);
    if (options.total)
        total->setText(options.total->fieldText());
    // The validator captures the paid amount by value, so the total is judged against what is
    // already paid on this invoice; for a new invoice that is a default Money.
    total->setValidator([s, paid = options.paid](const QString &text) {
        return BillingRules::invoiceTotalError(s, text, paid);
    });
    dialog->contentLayout()->addWidget(total);
    dialog->contentLayout()->addWidget(caption(s(u"currency"), dialog));
    // An invoice in a currency the clinic no longer lists falls back to the default. For example,
    // if the invoice's currency is missing from options.currencies, the picker opens on
    // defaultCurrency. A new invoice has no currency and starts there directly.
    QString currency = options.currency.value_or(options.defaultCurrency);
    if (!options.currencies.contains(currency))
        currency = options.defaultCurrency;
    auto *picker = currencyPicker(s, options.currencies, currency, dialog);
    // An invoice paid on keeps its currency: amounts are never converted.
    picker->setReadOnly(options.locked);
    dialog->contentLayout()->addWidget(picker);
    auto *save = addSave(dialog, s);
    QObject::connect(save, &QAbstractButton::clicked, dialog, [=, submit = std::move(submit)] {
        // A click during a save, or on a total that fails validation, does nothing, so the request
        // is never sent twice or with bad input.
        if (dialog->isSaving() || !total->validate())
            return;
        const std::optional<Money> value = Money::parse(total->text());
        if (!value)
            return;
        const InvoiceDraft draft{*value, picker->currency()};
        // The draft is copied into the callback, so later edits to the field cannot change what is
        // sent; closing or staying open is left to saveUnderDialog.
        startTask(saveUnderDialog(
                      dialog, [submit, draft]() { return submit(draft); }, s),
                  "money dialog save");
    });
    // Return goes through click(), so the saving and validation guards apply to it as well.
    QObject::connect(total->lineEdit(), &QLineEdit::returnPressed, save, &QAbstractButton::click);
    // The coroutine pauses here until the dialog ends, then turns exec()'s integer result into an
    // outcome.
    const int result = co_await dialog->exec();
    co_return dialogOutcome(result);
}

QCoro::Task<DialogOutcome> showAddPaymentDialog(QWidget *anchor,
                                                S s,
                                                PaymentOptions options,
                                                PaymentSubmit submit)
{
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 460,
                                    .escapeKey = EscapeKey::Cancel});
    dialog->setObjectName(u"paymentDialog"_s);
    dialog->setTitle(s(u"addPayment"));
    auto *amount = new AppField(s(u"amount"), {.inputHints = Qt::ImhFormattedNumbersOnly}, dialog);
    amount->setObjectName(u"paymentAmountField"_s);
    dialog->contentLayout()->addWidget(amount);
    // This holds the last accepted text between textEdited calls. It is shared because the handler
    // captures by copy yet must update it; capAmount receives it together with the newly typed
    // characters and the maximum.
    auto shown = std::make_shared<QString>();
    QObject::connect(amount->lineEdit(), &QLineEdit::textEdited, dialog, [=](const QString &typed) {
        const QString capped = BillingRules::capAmount(*shown,
                                                       BillingRules::amountCharacters(typed),
                                                       options.maximum);
        *shown = capped;
        // The field is written back only when capping changed the text. A programmatic setText
        // does not emit textEdited, so this cannot loop; the cursor then moves to the end of the
        // capped text.
        if (capped != typed) {
            amount->lineEdit()->setText(capped);
            amount->lineEdit()->setCursorPosition(int(capped.size()));
        }
    });
    // During a save the amount field is disabled and the picker made read-only, so the values
    // being sent match what the dialog shows.
    QObject::connect(dialog, &ModalDialog::savingChanged, amount, [amount](bool saving) {
        amount->setEnabled(!saving);
    });
    dialog->contentLayout()->addWidget(caption(s(u"currency"), dialog));
    auto *picker = currencyPicker(s, options.currencies, options.invoiceCurrency, dialog);
    dialog->contentLayout()->addWidget(picker);
    QObject::connect(dialog, &ModalDialog::savingChanged, picker, &CurrencyPicker::setReadOnly);
    auto *save = addSave(dialog, s);
    QObject::connect(save, &QAbstractButton::clicked, dialog, [=, submit = std::move(submit)] {
        if (dialog->isSaving())
            return;
        const QString currency = picker->currency();
        // The picker may list several currencies, but a payment is accepted only in the invoice's
        // own currency; any other choice is flashed and the dialog stays open.
        if (currency != options.invoiceCurrency) {
            showAppFlash(dialog, s(u"currencyMismatch"));
            return;
        }
        // paymentAmount reads the text against the remaining maximum; when it yields nothing, the
        // invalid-amount message is flashed instead of sending.
        const std::optional<Money> value = BillingRules::paymentAmount(amount->text(),
                                                                       options.maximum);
        if (!value) {
            showAppFlash(dialog, s(u"invalidAmount"));
            return;
        }
        // The amount and currency are captured by value, fixed at the moment of the click.
        startTask(saveUnderDialog(
                      dialog, [submit, value, currency]() { return submit(*value, currency); }, s),
                  "money dialog save");
    });
    QObject::connect(amount->lineEdit(), &QLineEdit::returnPressed, save, &QAbstractButton::click);
    const int result = co_await dialog->exec();
    co_return dialogOutcome(result);
}
