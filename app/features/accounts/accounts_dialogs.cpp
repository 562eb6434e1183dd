/*
 * Builds three accounts dialogs: settling a lab balance, confirming an expense deletion and adding
 * an expense. Each is a coroutine that creates a ModalDialog, fills its content layout, wires a
 * save button whose busy state follows the dialog's savingChanged signal, and awaits exec(). The
 * settle and delete dialogs pass their request to saveUnderDialog. The add dialog only validates
 * and collects a draft, returned when the dialog is accepted. Each dialog's date lives in a shared
 * QDate that both the picker coroutine and the save handler read.
 */
#include "features/accounts/accounts_dialogs.h"

#include "core/api/start_task.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/validators.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/paragraph_label.h"
#include "features/billing/billing_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Plain-text format, so a lab name or expense text holding markup is shown literally; word wrap
// lets long text span lines.
QLabel *plainLabel(const QString &text, int size, int weight, TextRole role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::cairo(size, weight));
    setTextRole(label, role);
    return label;
}

// The dialog's savingChanged signal drives setBusy, so the save button's busy state tracks the
// dialog's saving flag.
DialogSaveButton *addActions(ModalDialog *dialog,
                             const S &s,
                             const QString &label,
                             std::optional<QColor> colour = std::nullopt)
{
    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"dialogCancel"_s);
    auto *save = dialog->addActionButton(new DialogSaveButton(label, colour));
    save->setObjectName(u"dialogSave"_s);
    QObject::connect(dialog, &ModalDialog::savingChanged, save, &DialogSaveButton::setBusy);
    return save;
}

// Parameters by value: the coroutine outlives the click that started it.
QCoro::Task<> pickInto(QPointer<ModalDialog> dialog,
                       QPointer<AppField> field,
                       std::shared_ptr<QDate> date)
{
    // No picker opens while a save runs. The pointers are checked again after the await because
    // the dialog or the field may be gone by the time the picker returns.
    if (!dialog || dialog->isSaving())
        co_return;
    PickDateOptions options;
    options.initial = *date;
    const std::optional<QDate> picked = co_await pickDate(dialog, options);
    // A cancelled pick (nullopt) leaves both the shared date and the field text unchanged.
    if (!dialog || !field || !picked)
        co_return;
    *date = *picked;
    field->setText(WireFormat::date(*picked));
}

// A read-only date field that opens the date picker when tapped; `date` follows the pick.
AppField *dateField(ModalDialog *dialog, const S &s, std::shared_ptr<QDate> date)
{
    // Read-only, so the date changes only through the picker; its text is the wire format of the
    // shared date.
    auto *field = new AppField(s(u"date"), {.readOnly = true}, dialog);
    field->setObjectName(u"dateField"_s);
    field->setText(WireFormat::date(*date));
    // validate() on this field rejects empty text with the "required" message.
    field->setValidator(
        [s](const QString &text) { return FieldValidators::required(text, s(u"required")); });
    // The slot holds a copy of the shared_ptr, keeping the date alive with the connection. Each
    // tap starts its own picker task.
    QObject::connect(field, &AppField::tapped, dialog, [dialog, field, date] {
        startTask(pickInto(dialog, field, date), "dialog date picker");
    });
    return field;
}

void submitOnEnter(AppField *field, QAbstractButton *save)
{
    // Pressing Enter clicks save, so the same validation runs as for a mouse click.
    QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, save, &QAbstractButton::click);
}

} // namespace

QCoro::Task<DialogOutcome> showSettleLabDialog(QWidget *anchor,
                                               S s,
                                               SettleLabOptions options,
                                               SettleSubmit submit)
{
    // Outside taps are ignored and Escape cancels, unlike the add dialog, where an outside tap
    // cancels.
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 460,
                                    .escapeKey = EscapeKey::Cancel});
    dialog->setObjectName(u"settleLabDialog"_s);
    dialog->setTitle(s(u"settleLab"));
    QVBoxLayout *content = dialog->contentLayout();
    auto *name = plainLabel(options.labName, 15, 800, TextRole::Heading, dialog);
    name->setObjectName(u"settleLabName"_s);
    content->addWidget(name);
    auto *remaining = plainLabel(s(u"remaining") + u' '
                                     + moneyShownText(s,
                                                      options.remaining,
                                                      options.currency,
                                                      AccountsRules::moneyStyle),
                                 13,
                                 600,
                                 TextRole::Muted,
                                 dialog);
    remaining->setObjectName(u"settleRemaining"_s);
    content->addWidget(remaining);
    auto *amount = new AppField(s(u"amount"), {.inputHints = Qt::ImhFormattedNumbersOnly}, dialog);
    amount->setObjectName(u"settleAmountField"_s);
    // Prefilled with the full remaining amount. The validator below captures that amount by value
    // when the dialog opens and uses it as the ceiling.
    amount->setText(options.remaining.fieldText());
    amount->setValidator([s, max = options.remaining](const QString &text) {
        return AccountsRules::settleAmountError(s, text, max);
    });
    content->addWidget(amount);
    // Defaults to today; dateField's picker writes into the same object.
    auto date = std::make_shared<QDate>(QDate::currentDate());
    content->addWidget(dateField(dialog, s, date));

    auto *save = addActions(dialog, s, s(u"save"));
    QObject::connect(save, &QAbstractButton::clicked, dialog, [=, submit = std::move(submit)] {
        // A click during a save is ignored, as is a click while the amount is invalid.
        if (dialog->isSaving() || !amount->validate())
            return;
        // If parsing still fails after validation, the click simply does nothing.
        const std::optional<Money> value = Money::parse(amount->text());
        if (!value)
            return;
        // The day is copied now, so a later pick cannot change the request being sent.
        const QDate day = *date;
        saveUnderDialog(
            dialog, [submit, value, day]() { return submit(*value, day); }, s);
    });
    submitOnEnter(amount, save);
    // dialogOutcome maps the exec() result code to the outcome the caller receives.
    const int result = co_await dialog->exec();
    co_return dialogOutcome(result);
}

QCoro::Task<DialogOutcome> showDeleteExpenseDialog(QWidget *anchor,
                                                   S s,
                                                   QString expense,
                                                   std::function<QCoro::Task<Submitted>()> confirm)
{
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 420,
                                    .escapeKey = EscapeKey::Cancel});
    dialog->setObjectName(u"deleteExpenseDialog"_s);
    dialog->setTitle(s(u"deleteExpense"));
    dialog->addMessage(s(u"confirmDeleteExpense"));
    ParagraphLabel *which = dialog->addMessage(expense);
    which->setObjectName(u"deletedExpense"_s);
    which->setFont(AppFont::cairo(AppTheme::current().dialogs.contentPx, 700));
    which->setTextRole(TextRole::Body);
    // The delete button takes BillingRules' red colour.
    auto *remove = addActions(dialog, s, s(u"delete"), QColor::fromRgba(BillingRules::red));
    // Unlike the settle dialog, no field is validated here: each click hands confirm straight to
    // saveUnderDialog.
    QObject::connect(remove, &QAbstractButton::clicked, dialog, [=, confirm = std::move(confirm)] {
        saveUnderDialog(dialog, confirm, s);
    });
    const int result = co_await dialog->exec();
    co_return dialogOutcome(result);
}

QCoro::Task<std::optional<AccountsRules::ExpenseDraft>> showAddExpenseDialog(
    QWidget *anchor, S s, ExpenseDialogOptions options)
{
    // An outside tap cancels this dialog, unlike the other two.
    auto *dialog = new ModalDialog(anchor, {.outsideTap = OutsideTap::Cancel, .maxWidth = 480});
    dialog->setObjectName(u"addExpenseDialog"_s);
    dialog->setTitle(s(u"addExpense"));
    QVBoxLayout *content = dialog->contentLayout();
    auto *name = new AppField(s(u"expenseName"), {}, dialog);
    name->setObjectName(u"expenseNameField"_s);
    name->setValidator(
        [s](const QString &text) { return FieldValidators::required(text, s(u"required")); });
    content->addWidget(name);
    auto *amount = new AppField(s(u"amount"), {.inputHints = Qt::ImhFormattedNumbersOnly}, dialog);
    amount->setObjectName(u"expenseAmountField"_s);
    amount->setValidator(
        [s](const QString &text) { return AccountsRules::expenseAmountError(s, text); });
    content->addWidget(amount);
    auto date = std::make_shared<QDate>(QDate::currentDate());
    AppField *day = dateField(dialog, s, date);
    content->addWidget(day);
    // No validator is set, so an empty type goes into the draft as empty text.
    auto *type = new AppField(s(u"expenseType") + u" ("_s + s(u"optional") + u')', {}, dialog);
    type->setObjectName(u"expenseTypeField"_s);
    content->addWidget(type);
    content->addWidget(plainLabel(s(u"currency"), 13, 700, TextRole::Muted, dialog));
    // Opens on options.currency out of options.currencies, and each code is shown through
    // currencyLabel.
    auto *picker = new CurrencyPicker(
        options.currencies,
        options.currency,
        [s](const QString &c) { return currencyLabel(s, c); },
        dialog);
    picker->setObjectName(u"currencyPicker"_s);
    content->addWidget(picker);

    // Shared with the save slot, which fills it just before accept(); on cancel it stays empty.
    auto draft = std::make_shared<std::optional<AccountsRules::ExpenseDraft>>();
    auto *save = addActions(dialog, s, s(u"save"));
    QObject::connect(save, &QAbstractButton::clicked, dialog, [=] {
        // All three validate() calls run before the check rather than being chained with &&, so
        // every invalid field shows its error at once instead of only the first.
        const bool nameOk = name->validate();
        const bool amountOk = amount->validate();
        const bool dateOk = day->validate();
        if (!nameOk || !amountOk || !dateOk)
            return;
        *draft = AccountsRules::ExpenseDraft{name->text(),
                                             type->text(),
                                             amount->text(),
                                             picker->currency(),
                                             *date};
        dialog->accept();
    });
    // Enter submits from every text field except the date field, which is read-only.
    for (AppField *field : {name, amount, type})
        submitOnEnter(field, save);
    const int result = co_await dialog->exec();
    // Any result other than Accepted, an outside tap included, returns no draft.
    if (result != ModalDialog::Accepted)
        co_return std::nullopt;
    co_return *draft;
}
