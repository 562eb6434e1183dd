/*
 * Builds the appointments filter dialog out of sections that all edit one Draft, seeded from the
 * current filters. ask returns the draft's filters, or empty filters after Clear, only when the
 * dialog is accepted. The Draft sits in a shared_ptr held by every handler and by the date-picker
 * task, so it lives as long as the last of them.
 */
#include "features/patients/patient_appointments_filter_dialog.h"

#include "core/api/start_task.h"
#include "core/theme/app_palette.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "features/common/filter_dialog_parts.h"
#include "features/common/patient_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;
using FilterDialogParts::heading;

namespace {

// The dialog's working copy; cleared is set by the Clear action and makes ask return default
// filters in place of the edited ones.
struct Draft
{
    PatientAppointmentFilters filters;
    bool cleared = false;
};

// The dropdown writes the chosen type, or no type, straight into the draft on each change.
void addTypeChoice(ModalDialog *dialog,
                   const std::shared_ptr<Draft> &draft,
                   const QList<LookupItem> &types,
                   const S &s)
{
    auto *box = FilterDialogParts::treatmentTypeDropdown(
        draft->filters.typeFilter,
        types,
        s,
        [draft](std::optional<qint64> type) { draft->filters.typeFilter = type; },
        dialog);
    box->setObjectName(u"appointmentTypeDropdown"_s);
    dialog->contentLayout()->addWidget(heading(s(u"treatmentType"), dialog));
    dialog->contentLayout()->addWidget(box);
}

// The date picker opens on the draft day (today when there is none); a cancelled picker changes
// nothing. It holds what it needs itself, since the dialog may go while the picker is open.
QCoro::Task<> pickDay(QPointer<QWidget> anchor,
                      std::shared_ptr<Draft> draft,
                      std::function<void()> showDay)
{
    // The anchor may already be gone when the task starts.
    if (!anchor)
        co_return;
    PickDateOptions options;
    options.initial = draft->filters.dateFilter.value_or(QDate::currentDate());
    const std::optional<QDate> picked = co_await pickDate(anchor, options);
    // Checked again after the picker closes, since the button may have been destroyed while it was
    // open.
    if (!anchor || !picked)
        co_return;
    draft->filters.dateFilter = *picked;
    showDay();
}

void addDayChoice(ModalDialog *dialog, const std::shared_ptr<Draft> &draft, const S &s)
{
    auto *button = new OutlineBtn(QString(), AppIconKind::Calendar, dialog);
    button->setObjectName(u"appointmentDateButton"_s);
    // Shows the draft's day in wire format, or the plain date label when there is none; it runs
    // once now and again after each pick.
    const auto showDay = [draft, button, s] {
        const auto &day = draft->filters.dateFilter;
        const QString text = day ? WireFormat::date(*day) : s(u"date");
        button->setText(text);
        button->setAccessibleName(text);
    };
    showDay();
    // The button serves as the picker's anchor; because the connection is tied to the dialog,
    // clicks stop starting pickers once the dialog is gone.
    QObject::connect(button, &QAbstractButton::clicked, dialog, [draft, showDay, button] {
        startTask(pickDay(button, draft, showDay), "filter day picker");
    });
    dialog->contentLayout()->addSpacing(6);
    dialog->contentLayout()->addWidget(heading(s(u"date"), dialog));
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    dialog->contentLayout()->addLayout(row);
}

void addOrderChoice(ModalDialog *dialog, const std::shared_ptr<Draft> &draft, const S &s)
{
    auto *ascending = new AppChip(s(u"sortAsc"), AppChip::Kind::Choice, dialog);
    ascending->setObjectName(u"orderAsc"_s);
    auto *descending = new AppChip(s(u"sortDesc"), AppChip::Kind::Choice, dialog);
    descending->setObjectName(u"orderDesc"_s);
    // Checks only the chip whose order the draft holds; an order other than asc or desc leaves
    // both chips unchecked.
    const auto showOrder = [draft, ascending, descending] {
        ascending->setChecked(draft->filters.order == u"asc");
        descending->setChecked(draft->filters.order == u"desc");
    };
    // Clicking a chip sets the order and then resyncs both chips, so they act as a pair and a
    // click on the checked chip leaves it checked.
    for (auto [chip, order] : {std::pair{ascending, u"asc"_s}, std::pair{descending, u"desc"_s}}) {
        chip->setCheckable(true);
        chip->setAccessibleName(chip->text());
        QObject::connect(chip, &QAbstractButton::clicked, dialog, [draft, showOrder, order] {
            draft->filters.order = order;
            showOrder();
        });
    }
    showOrder();
    dialog->contentLayout()->addSpacing(6);
    dialog->contentLayout()->addWidget(heading(s(u"sortByDateTime"), dialog));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(ascending);
    row->addWidget(descending);
    row->addStretch(1);
    dialog->contentLayout()->addLayout(row);
}

void addButtons(ModalDialog *dialog, const std::shared_ptr<Draft> &draft, const S &s)
{
    // Clear gets a callback that marks the draft cleared; making Apply the default button lets
    // Enter apply the draft.
    QPushButton *apply = FilterDialogParts::addActions(
        dialog,
        textButton(u"filterClear"_s, s(u"clearFilters"), nullptr),
        [draft] { draft->cleared = true; },
        s);
    apply->setDefault(true);
}

} // namespace

namespace PatientAppointmentsFilterDialog {

QCoro::Task<std::optional<PatientAppointmentFilters>> ask(QWidget *anchor,
                                                          PatientAppointmentFilters current,
                                                          QList<LookupItem> types,
                                                          S s)
{
    // Without an anchor, no dialog is shown.
    if (!anchor)
        co_return std::nullopt;
    auto draft = std::make_shared<Draft>();
    draft->filters = current;
    auto *dialog = new ModalDialog(anchor, {.outsideTap = OutsideTap::Cancel, .maxWidth = 400});
    dialog->setObjectName(u"appointmentFilterDialog"_s);
    dialog->setTitle(s(u"filter"));
    dialog->contentLayout()->setSpacing(8);
    addTypeChoice(dialog, draft, types, s);
    addDayChoice(dialog, draft, s);
    addOrderChoice(dialog, draft, s);
    addButtons(dialog, draft, s);

    // The anchor may be destroyed while the dialog runs; in that case the result is dropped.
    const OwnerGuard guard(anchor);
    const int result = co_await dialog->exec();
    if (!guard || result != ModalDialog::Accepted)
        co_return std::nullopt;
    co_return draft->cleared ? PatientAppointmentFilters() : draft->filters;
}

} // namespace PatientAppointmentsFilterDialog
