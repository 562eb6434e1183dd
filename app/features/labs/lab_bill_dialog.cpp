/*
 * Shows the modal dialog that collects a lab bill: a lab name with matching saved names offered
 * below it, a cost, a date chosen through a picker, and a currency. The fields, the suggestion
 * rows and the chosen date share one LabDialogState through a shared_ptr held by every handler, so
 * the state lives as long as any of them. Save validates the name and cost, builds a LabBillDraft
 * and hands it to the caller's submit through saveUnderDialog. The coroutine finishes with the
 * outcome once the dialog is closed.
 */
#include "features/labs/lab_bill_dialog.h"

#include "core/api/api_exception.h"
#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_config.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_field.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/currency_picker.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/modal_layer.h"
#include "features/billing/billing_rules.h"
#include "features/billing/invoice_dialogs.h"
#include "features/labs/lab_rules.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the dialog's parts share while it is open.
struct LabDialogState
{
    // The saved lab names that suggestions are drawn from.
    QStringList known;
    // The chosen date; the date field only shows it, and save reads it from here.
    QDate date;
    AppField *name = nullptr;
    AppField *cost = nullptr;
    AppField *dateField = nullptr;
    CurrencyPicker *picker = nullptr;
    QWidget *suggestions = nullptr;
    QVBoxLayout *suggestionRows = nullptr;
};

// The saved names that match what is typed, as rows under the name field.
void showSuggestions(const std::shared_ptr<LabDialogState> &state)
{
    // Every existing row is removed before the new ones are added. The buttons are hidden and left
    // to deleteLater, because this runs from inside a row's own click handler.
    while (QLayoutItem *item = state->suggestionRows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const QStringList names = LabRules::suggestions(state->name->text(), state->known);
    for (const QString &name : names) {
        auto *row = new QPushButton(name, state->suggestions);
        row->setObjectName(u"labSuggestion"_s);
        row->setFlat(true);
        row->setMinimumHeight(48);
        row->setFont(AppFont::cairo(14, 600));
        row->setCursor(Qt::PointingHandCursor);
        row->setAccessibleName(name);
        // Names start at the reading side of the dialog.
        const bool rtl = state->suggestions->layoutDirection() == Qt::RightToLeft;
        row->setStyleSheet(u"QPushButton { text-align: %1; padding: 0 12px; border: none; }"_s.arg(
            rtl ? u"right"_s : u"left"_s));
        // Connected with the suggestions box as context, so the handler goes away with the box.
        QObject::connect(row, &QPushButton::clicked, state->suggestions, [state, name] {
            state->name->setText(name);
            state->name->lineEdit()->setCursorPosition(int(name.size()));
            state->name->focusEditor();
            // Rebuilds the rows once more from the event loop, after this click handler has
            // returned, so they reflect the chosen name.
            QMetaObject::invokeMethod(
                state->suggestions, [state] { showSuggestions(state); }, Qt::QueuedConnection);
        });
        state->suggestionRows->addWidget(row);
    }
    // The box hides when nothing matches, leaving no empty rounded panel under the field.
    state->suggestions->setVisible(!names.isEmpty());
}

// Opens the date picker from the read-only date field (a click, Space or Enter).
class DateFieldOpener final : public QObject
{
public:
    // Parented to the dialog, so the filter is freed with it.
    DateFieldOpener(std::shared_ptr<LabDialogState> state, ModalDialog *dialog)
        : QObject(dialog)
        , m_state(std::move(state))
        , m_dialog(dialog)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A click is taken on mouse release.
        const bool click = event->type() == QEvent::MouseButtonRelease;
        const bool key = event->type() == QEvent::KeyPress
                         && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space);
        // Ignored while saving, so the date cannot change under a save in progress.
        if ((click || key) && m_dialog && !m_dialog->isSaving()) {
            startTask(pick(), "lab bill date picker");
            // A Space press is consumed so the line edit does not also handle it; a click is
            // passed on after the picker starts.
            return key;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCoro::Task<> pick()
    {
        // Copied before the suspension, so the state and the watched dialog stay reachable even if
        // this filter object is gone when the picker returns.
        QPointer<ModalDialog> dialog = m_dialog;
        auto state = m_state;
        PickDateOptions options;
        options.initial = state->date;
        const std::optional<QDate> picked = co_await pickDate(dialog, options);
        // A cancelled picker, or a dialog closed while it was open, leaves the date as it was.
        if (!dialog || !picked)
            co_return;
        state->date = *picked;
        state->dateField->setText(WireFormat::date(*picked));
    }

    std::shared_ptr<LabDialogState> m_state;
    QPointer<ModalDialog> m_dialog;
};

void buildFields(ModalDialog *dialog,
                 const S &s,
                 const LabBillDialogOptions &options,
                 const std::shared_ptr<LabDialogState> &state)
{
    state->name = new AppField(s(u"labName"), {.hint = s(u"searchLabHint")}, dialog);
    state->name->setObjectName(u"labNameField"_s);
    state->name->setText(options.labName.value_or(QString()));
    // Only empty or blank names fail. The value saved is the trimmed text, as the save handler
    // shows.
    state->name->setValidator([s](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty())
            return s(u"required");
        return std::nullopt;
    });
    state->name->lineEdit()->setClearButtonEnabled(true);
    dialog->contentLayout()->addWidget(state->name);
    state->suggestions = new QWidget(dialog);
    state->suggestions->setObjectName(u"labSuggestions"_s);
    state->suggestions->setAttribute(Qt::WA_StyledBackground);
    state->suggestions->setStyleSheet(
        u"QWidget#labSuggestions { background: %1; border-radius: 12px; }"_s.arg(
            QColor::fromRgba(AppColors::isDark(dialog) ? AppPalette::darkField
                                                       : AppPalette::paleGrey)
                .name()));
    state->suggestionRows = new QVBoxLayout(state->suggestions);
    state->suggestionRows->setContentsMargins(0, 4, 0, 4);
    state->suggestionRows->setSpacing(0);
    dialog->contentLayout()->addWidget(state->suggestions);
    // Every keystroke rebuilds the suggestion rows from the current text.
    QObject::connect(state->name->lineEdit(), &QLineEdit::textChanged, dialog, [state] {
        showSuggestions(state);
    });
    // Runs once at once, so a prefilled name already shows its matches.
    showSuggestions(state);

    state->cost = new AppField(s(u"labCost"), {.inputHints = Qt::ImhFormattedNumbersOnly}, dialog);
    state->cost->setObjectName(u"labCostField"_s);
    if (options.amount)
        state->cost->setText(options.amount->fieldText());
    // The same parse, LabRules::labCost, runs again at save time to get the amount itself.
    state->cost->setValidator([s](const QString &text) -> std::optional<QString> {
        if (!LabRules::labCost(text))
            return s(u"invalidAmount");
        return std::nullopt;
    });
    dialog->contentLayout()->addWidget(state->cost);

    // A missing or invalid starting date falls back to today.
    state->date = options.date && options.date->isValid() ? *options.date : QDate::currentDate();
    state->dateField = new AppField(s(u"date"), {.readOnly = true}, dialog);
    state->dateField->setObjectName(u"labDateField"_s);
    state->dateField->setText(WireFormat::date(state->date));
    // The field is read-only, so this filter is the only way to change the date.
    state->dateField->lineEdit()->installEventFilter(new DateFieldOpener(state, dialog));
    dialog->contentLayout()->addWidget(state->dateField);
}

} // namespace

QCoro::Task<DialogOutcome> showLabBillDialog(QWidget *anchor,
                                             S s,
                                             LabBillDialogOptions options,
                                             LabBillSubmit submit)
{
    // Clicks outside are ignored, so a half-filled bill is not lost by a stray click; Esc cancels.
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Ignore,
                                    .maxWidth = 480,
                                    .escapeKey = EscapeKey::Cancel});
    dialog->setObjectName(u"labBillDialog"_s);
    dialog->setTitle(options.title);
    auto state = std::make_shared<LabDialogState>();
    state->known = options.knownNames;
    buildFields(dialog, s, options, state);
    auto *caption = new QLabel(s(u"currency"), dialog);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(AppFont::cairo(13, 700));
    dialog->contentLayout()->addWidget(caption);
    // A currency that is not among the offered ones falls back to the default, so the picker
    // always starts on a listed entry.
    QString currency = options.currency.value_or(options.defaultCurrency);
    if (!options.currencies.contains(currency))
        currency = options.defaultCurrency;
    state->picker = new CurrencyPicker(
        options.currencies, currency, [s](const QString &c) { return currencyLabel(s, c); }, dialog);
    state->picker->setObjectName(u"currencyPicker"_s);
    dialog->contentLayout()->addWidget(state->picker);

    dialog->addCancelButton(s(u"cancel"))->setObjectName(u"dialogCancel"_s);
    auto *save = dialog->addActionButton(new DialogSaveButton(s(u"save")));
    save->setObjectName(u"dialogSave"_s);
    // The save button shows its busy look for as long as the dialog reports a save in progress.
    QObject::connect(dialog, &ModalDialog::savingChanged, save, &DialogSaveButton::setBusy);
    // Enter in the cost field acts as pressing save, going through the same checks.
    QObject::connect(state->cost->lineEdit(),
                     &QLineEdit::returnPressed,
                     save,
                     &QAbstractButton::click);
    QObject::connect(save,
                     &QAbstractButton::clicked,
                     dialog,
                     [dialog, state, s, submit = std::move(submit)] {
                         // A second press while a save runs is dropped, so the bill is not
                         // submitted twice.
                         if (dialog->isSaving())
                             return;
                         // Both fields are validated before the result is checked, so both show
                         // their errors at once instead of stopping at the first.
                         const bool nameOk = state->name->validate();
                         const bool costOk = state->cost->validate();
                         const std::optional<Money> amount = LabRules::labCost(state->cost->text());
                         if (!nameOk || !costOk || !amount)
                             return;
                         LabBillDraft draft;
                         draft.labName = state->name->text().trimmed();
                         draft.amount = *amount;
                         draft.currency = state->picker->currency();
                         draft.date = state->date;
                         // submit and the draft are captured by value, so the task keeps its own
                         // copies after this handler returns.
                         startTask(saveUnderDialog(
                                       dialog, [submit, draft]() { return submit(draft); }, s),
                                   "lab bill save");
                     });
    // Waits here until the dialog closes, whether by cancel, Esc or a completed save.
    const int result = co_await dialog->exec();
    co_return dialogOutcome(result);
}
