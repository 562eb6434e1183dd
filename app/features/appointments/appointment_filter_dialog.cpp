/*
 * Builds the appointments filter dialog and returns the edited draft. The three sections
 * (treatment type, one date, and ascending or descending order) write straight into one shared
 * draft. Every control's lambda holds that draft, so it outlives each handler and stays alive
 * until the dialog completes. The coroutine waits on exec(). It returns a copy of the draft only
 * when the dialog was accepted and the anchor still exists.
 */
#include "features/appointments/appointment_filter_dialog.h"

#include "core/api/start_task.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "features/appointments/appointment_glyphs.h"
#include "features/common/filter_dialog_parts.h"
#include "features/common/patient_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include <memory>

using namespace Qt::StringLiterals;
using FilterDialogParts::heading;
using PatientPageParts::textButton;

namespace {

// The width of the dialog's content. The dialog itself may be 48 wider for its own padding.
constexpr int contentWidth = 400;

PageFilterDropdown *typeDropdown(const std::shared_ptr<AppointmentFilterDraft> &draft,
                                 const QList<LookupItem> &types,
                                 const S &s,
                                 QWidget *parent)
{
    // The dropdown starts at the draft's type, and each choice, including none, is written back
    // into the shared draft.
    auto *box = FilterDialogParts::treatmentTypeDropdown(
        draft->typeId,
        types,
        s,
        [draft](std::optional<qint64> type) { draft->typeId = type; },
        parent);
    box->setObjectName(u"typeFilterDropdown"_s);
    return box;
}

// The picker opens at the draft date, else at the selected day; a cancelled picker changes
// nothing. The dialog and its buttons may go while the picker is open.
QCoro::Task<> pickDraftDate(QWidget *anchor,
                            std::shared_ptr<AppointmentFilterDraft> draft,
                            QDate selectedDay,
                            std::function<void()> showDate)
{
    // The anchor here is the date button, which may be destroyed with the dialog while the picker
    // is open.
    const OwnerGuard guard(anchor);
    PickDateOptions options;
    options.initial = draft->date.value_or(selectedDay);
    const std::optional<QDate> picked = co_await pickDate(anchor, options);
    // When the picker is cancelled or the button is gone, the draft date is left unchanged and
    // nothing is redrawn.
    if (!guard || !picked)
        co_return;
    draft->date = *picked;
    showDate();
}

void addDateRow(ModalDialog *dialog,
                QVBoxLayout *column,
                const std::shared_ptr<AppointmentFilterDraft> &draft,
                QDate selectedDay,
                const S &s)
{
    auto *content = column->parentWidget();
    auto *dateButton = new OutlineBtn(QString(), std::nullopt, content);
    dateButton->setObjectName(u"filterDateButton"_s);
    dateButton->setIcon(
        glyphIcon(AppointmentGlyph::calendar, QColor::fromRgba(AppPalette::darkGold), 16));
    auto *clearDate = textButton(u"clearFilterDate"_s, s(u"clearFilters"), content);
    // Redraws the date button and the clear link from the draft. It runs once at build time and
    // again after every pick or clear, and hides the clear link whenever no date is set.
    const auto showDate = [draft, dateButton, clearDate, s] {
        const QString text = draft->date ? WireFormat::date(*draft->date) : s(u"date");
        dateButton->setText(text);
        dateButton->setAccessibleName(s(u"date") + u": "_s + text);
        clearDate->setVisible(draft->date.has_value());
    };
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateButton);
    dateRow->addStretch(1);
    column->addLayout(dateRow);
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(clearDate);
    clearRow->addStretch(1);
    column->addLayout(clearRow);
    // The dialog is the connection's context, so clicks stop being handled once it is destroyed.
    // The capture copies the draft's shared pointer and showDate into the task.
    QObject::connect(dateButton, &QAbstractButton::clicked, dialog, [=] {
        startTask(pickDraftDate(dateButton, draft, selectedDay, showDate), "filter date picker");
    });
    QObject::connect(clearDate, &QAbstractButton::clicked, dialog, [draft, showDate] {
        draft->date.reset();
        showDate();
    });
    showDate();
}

void addOrderRow(ModalDialog *dialog,
                 QVBoxLayout *column,
                 const std::shared_ptr<AppointmentFilterDraft> &draft,
                 const S &s)
{
    auto *content = column->parentWidget();
    auto *ascending = new AppChip(s(u"sortAsc"), AppChip::Kind::Choice, content);
    ascending->setObjectName(u"orderAsc"_s);
    ascending->setAccessibleName(s(u"sortAsc"));
    auto *descending = new AppChip(s(u"sortDesc"), AppChip::Kind::Choice, content);
    descending->setObjectName(u"orderDesc"_s);
    descending->setAccessibleName(s(u"sortDesc"));
    // When the draft's order is neither "asc" nor "desc", neither chip is checked.
    const auto showOrder = [draft, ascending, descending] {
        ascending->setChecked(draft->order == u"asc");
        descending->setChecked(draft->order == u"desc");
    };
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (AppChip *chip : {ascending, descending}) {
        chip->setCheckable(true);
        row->addWidget(chip);
        const QString order = chip == ascending ? u"asc"_s : u"desc"_s;
        // A click on a checkable chip toggles it. Running showOrder afterwards re-checks it, so
        // clicking the checked chip leaves it checked rather than clearing the order.
        QObject::connect(chip, &QAbstractButton::clicked, dialog, [draft, showOrder, order] {
            draft->order = order;
            showOrder();
        });
    }
    row->addStretch(1);
    column->addLayout(row);
    showOrder();
}

void addActions(ModalDialog *dialog,
                const std::shared_ptr<AppointmentFilterDraft> &draft,
                const S &s)
{
    // The clear button's callback only sets the draft's clear flag, which is returned along with
    // the draft.
    QPushButton *apply = FilterDialogParts::addActions(
        dialog,
        textButton(u"filterClear"_s, s(u"clearFilters"), dialog),
        [draft] { draft->clear = true; },
        s);
    apply->setDefault(true);
    // Enter applies, wherever the focus is in the dialog; Space still presses the focused control.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // The shortcuts are scoped to the dialog and its children, so Enter applies from any field
        // in it.
        auto *enter = new QShortcut(QKeySequence(key), dialog);
        enter->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(enter, &QShortcut::activated, apply, &QAbstractButton::click);
    }
}

} // namespace

QCoro::Task<std::optional<AppointmentFilterDraft>> openAppointmentFilters(
    QWidget *anchor, AppointmentFilterDraft draft, QList<LookupItem> types, QDate selectedDay, S s)
{
    const OwnerGuard guard(anchor);
    auto shared = std::make_shared<AppointmentFilterDraft>(std::move(draft));
    // Reset so that a clear flag on the caller's draft does not carry into this run of the dialog.
    shared->clear = false;
    auto *dialog = new ModalDialog(anchor,
                                   {.outsideTap = OutsideTap::Cancel,
                                    .maxWidth = contentWidth + 48});
    dialog->setObjectName(u"appointmentFilterDialog"_s);
    dialog->setTitle(s(u"filter"));

    auto *content = new QWidget(dialog);
    content->setObjectName(u"filterContent"_s);
    // On a window narrower than 464, the minimum width shrinks to the window width minus 64.
    content->setMinimumWidth(std::min(contentWidth, anchor->window()->width() - 64));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(s(u"treatmentType"), content));
    column->addWidget(typeDropdown(shared, types, s, content));
    column->addSpacing(6);
    column->addWidget(heading(s(u"date"), content));
    addDateRow(dialog, column, shared, selectedDay, s);
    column->addSpacing(6);
    column->addWidget(heading(s(u"sortByDateTime"), content));
    addOrderRow(dialog, column, shared, s);
    dialog->contentLayout()->addWidget(content);
    addActions(dialog, shared, s);

    const int result = co_await dialog->exec();
    // Cancelling, dismissing or losing the anchor all complete with nothing. Only Accepted returns
    // the draft.
    if (!guard || result != ModalDialog::Accepted)
        co_return std::nullopt;
    // Returns a copy of the shared draft with everything the controls wrote into it.
    co_return *shared;
}
