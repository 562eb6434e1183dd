/*
 * Runs the patients page's filter dialog. It builds four sections in a scrolling column: sort with
 * order chips, gender chips, a treatment type dropdown, and a date button with a clear link. Every
 * section edits one shared Draft, never the page's filters, and captures the draft's shared_ptr in
 * its lambdas. Each section has a local show function that repaints its widgets from the draft
 * after every change and once when it is built. choose builds the sections in that order, adds the
 * actions, awaits exec, and reads the draft only when the dialog was accepted.
 */
#include "features/patients/patient_filter_dialog.h"

#include "core/api/start_task.h"
#include "core/theme/app_palette.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/date_time_pickers.h"
#include "core/widgets/glyph_icon.h"
#include "core/widgets/page_toolbar.h"
#include "features/common/filter_dialog_parts.h"
#include "features/common/patient_page_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using namespace Qt::StringLiterals;
using FilterDialogParts::heading;
using PatientPageParts::textButton;

namespace {

// The icon glyph of the date button made in addDateSection.
constexpr Glyph calendarGlyph{0xE935};

// The date button: the picker opens at the draft date (today when none); a cancelled picker
// changes nothing. Everything it needs is held by the coroutine itself, since the dialog and its
// buttons may go while the picker is open.
template<typename Draft>
QCoro::Task<> pickDraftDate(QWidget *anchor,
                            std::shared_ptr<Draft> draft,
                            std::function<void()> showDate)
{
    // Without an anchor no picker is opened and the draft stays as it was.
    if (!anchor)
        co_return;
    // Made before the await: the dialog and its date button may be destroyed while the picker is
    // open, and the guard tells afterwards whether the anchor still exists.
    const OwnerGuard guard(anchor);
    PickDateOptions options;
    // With no date in the draft the picker starts at today; otherwise it starts at the draft date.
    options.initial = draft->filters.date.value_or(QDate::currentDate());
    const std::optional<QDate> picked = co_await pickDate(anchor, options);
    // If the anchor is gone or the picker was cancelled, the draft is left alone and showDate is
    // not called, since the buttons it captured may no longer exist.
    if (!guard || !picked)
        co_return;
    // Only the draft changes here; the page sees the date only if the dialog is later accepted.
    draft->filters.date = *picked;
    showDate();
}

} // namespace

QCoro::Task<std::optional<PatientFilters>> PatientFilterDialog::choose(QWidget *page,
                                                                       PatientFilters current,
                                                                       QList<LookupItem> types,
                                                                       S s)
{
    // The constructor copies `current` into the draft, so cancelling leaves the caller's filters
    // untouched.
    auto *dialog = new PatientFilterDialog(page, current, s);
    auto *content = new QWidget;
    content->setObjectName(u"filterContent"_s);
    content->setStyleSheet(u"QWidget#filterContent { background: transparent; }"_s);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 4, 0);
    column->setSpacing(8);
    dialog->addSortSection(content, column);
    dialog->addGenderSection(content, column);
    dialog->addTreatmentSection(content, column, types);
    dialog->addDateSection(content, column);
    // The stretch keeps the sections at the top when the scroll area is taller than they are.
    column->addStretch(1);

    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(u"filterScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(u"QScrollArea#filterScroll { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The scroll area asks for the content's height plus 4, capped at 420. For example, a 300 px
    // hint gives 304; a 600 px hint gives 420, and the rest scrolls.
    scroll->setMinimumHeight(qMin(content->sizeHint().height() + 4, 420));
    dialog->contentLayout()->addWidget(scroll);
    dialog->addActions();

    // The pointer is copied before the await so that the result can still be read after exec
    // returns, independent of the dialog's own lifetime.
    const std::shared_ptr<Draft> draft = dialog->m_draft;
    const int result = co_await dialog->exec();
    if (result != ModalDialog::Accepted)
        co_return std::nullopt;
    // If the reset callback ran before acceptance, the defaults are returned and any other draft
    // edits are dropped.
    co_return draft->reset ? PatientFilters() : draft->filters;
}

// A tap outside cancels the dialog, and it is at most 420 wide.
PatientFilterDialog::PatientFilterDialog(QWidget *page, const PatientFilters &current, const S &s)
    : ModalDialog(page, {.outsideTap = OutsideTap::Cancel, .maxWidth = 420})
    , m_s(s)
    , m_draft(std::make_shared<Draft>())
{
    m_draft->filters = current;
    setObjectName(u"patientFilterDialog"_s);
    setTitle(s(u"filter"));
}

PatientFilterDialog::~PatientFilterDialog() = default;

void PatientFilterDialog::addSortSection(QWidget *content, QVBoxLayout *column)
{
    const S &s = m_s;
    const std::shared_ptr<Draft> draft = m_draft;
    column->addWidget(heading(s(u"sort"), content));
    auto *ascending = new AppChip(u"A → Z"_s, AppChip::Kind::Choice, content);
    ascending->setObjectName(u"orderAsc"_s);
    ascending->setAccessibleName(u"A → Z"_s);
    auto *descending = new AppChip(u"Z → A"_s, AppChip::Kind::Choice, content);
    descending->setObjectName(u"orderDesc"_s);
    descending->setAccessibleName(u"Z → A"_s);
    for (AppChip *chip : {ascending, descending})
        chip->setCheckable(true);
    // Exactly one chip is checked: any order other than "asc" shows as Z → A.
    const auto showOrder = [draft, ascending, descending] {
        ascending->setChecked(draft->filters.order == u"asc");
        descending->setChecked(draft->filters.order != u"asc");
    };
    // The dropdown starts at the draft's sort key and labels each key through
    // PatientSort::labelKey. Choosing "next_appointment" also forces the order to "asc" and checks
    // A → Z, while choosing "name" keeps the current order.
    auto *sortBox = PageFilterDropdown::create<QString>(
        draft->filters.sort,
        PatientSort::keys(),
        [s](const QString &key) { return s(PatientSort::labelKey(key)); },
        [draft, showOrder](const QString &key) {
            // An empty key is ignored and changes nothing in the draft.
            if (key.isEmpty())
                return;
            draft->filters.sort = key;
            draft->filters.order = PatientSort::orderAfterChoosing(key, draft->filters.order);
            showOrder();
        },
        QIcon(),
        s(u"sort"),
        content);
    sortBox->setObjectName(u"sortDropdown"_s);
    sortBox->setAccessibleName(s(u"sort"));
    column->addWidget(sortBox);
    auto *orderRow = new QHBoxLayout;
    orderRow->setSpacing(8);
    orderRow->addWidget(ascending);
    orderRow->addWidget(descending);
    orderRow->addStretch(1);
    column->addLayout(orderRow);
    // Clicking a checkable chip that is already checked unchecks it. The handler writes the order
    // and calls showOrder, so that chip ends up checked again.
    for (auto [chip, order] : {std::pair{ascending, u"asc"_s}, std::pair{descending, u"desc"_s}}) {
        connect(chip, &QAbstractButton::clicked, this, [draft, showOrder, order] {
            draft->filters.order = order;
            showOrder();
        });
    }
    // Paints the starting order before the dialog is shown.
    showOrder();
}

void PatientFilterDialog::addGenderSection(QWidget *content, QVBoxLayout *column)
{
    const S &s = m_s;
    const std::shared_ptr<Draft> draft = m_draft;
    column->addSpacing(6);
    column->addWidget(heading(s(u"gender"), content));
    auto *genderRow = new QHBoxLayout;
    genderRow->setSpacing(8);
    struct GenderChoice
    {
        QStringView key;
        std::optional<QString> value;
    };
    // "all" maps to no value, so picking it clears the gender filter.
    const QList<GenderChoice> genders = {{u"all", std::nullopt},
                                         {u"male", u"male"_s},
                                         {u"female", u"female"_s}};
    // The list is shared because showGender is copied into each chip's lambda before later chips
    // exist. Through the shared list, every copy sees all three chips once the loop ends.
    auto genderChips = std::make_shared<QList<std::pair<AppChip *, std::optional<QString>>>>();
    const auto showGender = [draft, genderChips] {
        // The comparison is on optionals, so the "all" chip is the checked one while no gender is
        // set.
        for (const auto &[chip, value] : *genderChips)
            chip->setChecked(draft->filters.gender == value);
    };
    for (const GenderChoice &choice : genders) {
        auto *chip = new AppChip(s(choice.key), AppChip::Kind::Choice, content);
        chip->setObjectName(u"genderChip_"_s + choice.key.toString());
        chip->setAccessibleName(s(choice.key));
        chip->setCheckable(true);
        genderRow->addWidget(chip);
        genderChips->append({chip, choice.value});
        // Each chip captures its own value, so a click sets that gender and then rechecks all
        // three chips.
        connect(chip, &QAbstractButton::clicked, this, [draft, showGender, value = choice.value] {
            draft->filters.gender = value;
            showGender();
        });
    }
    genderRow->addStretch(1);
    column->addLayout(genderRow);
    showGender();
}

void PatientFilterDialog::addTreatmentSection(QWidget *content,
                                              QVBoxLayout *column,
                                              const QList<LookupItem> &types)
{
    const S &s = m_s;
    const std::shared_ptr<Draft> draft = m_draft;
    column->addSpacing(6);
    column->addWidget(heading(s(u"treatmentType"), content));
    // The callback writes whatever the dropdown reports, including no value, straight into the
    // draft. This section has no show function of its own.
    auto *typeBox = FilterDialogParts::treatmentTypeDropdown(
        draft->filters.treatmentTypeId,
        types,
        s,
        [draft](std::optional<qint64> type) { draft->filters.treatmentTypeId = type; },
        content);
    typeBox->setObjectName(u"treatmentTypeDropdown"_s);
    column->addWidget(typeBox);
}

void PatientFilterDialog::addDateSection(QWidget *content, QVBoxLayout *column)
{
    const S &s = m_s;
    const std::shared_ptr<Draft> draft = m_draft;
    column->addSpacing(6);
    column->addWidget(heading(s(u"date"), content));
    auto *dateButton = new OutlineBtn(QString(), std::nullopt, content);
    dateButton->setObjectName(u"filterDateButton"_s);
    dateButton->setIcon(glyphIcon(calendarGlyph, QColor::fromRgba(AppPalette::darkGold), 16));
    auto *clearDate = textButton(u"clearFilterDate"_s, s(u"clearFilters"), content);
    // The button shows the draft date in wire format, or the "date" label when no date is set. The
    // clear link is visible only while a date is set.
    const auto showDate = [draft, dateButton, clearDate, s] {
        const QString text = draft->filters.date ? WireFormat::date(*draft->filters.date)
                                                 : s(u"date");
        dateButton->setText(text);
        dateButton->setAccessibleName(text);
        clearDate->setVisible(draft->filters.date.has_value());
    };
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(dateButton);
    dateRow->addStretch(1);
    column->addLayout(dateRow);
    auto *clearRow = new QHBoxLayout;
    clearRow->addWidget(clearDate);
    clearRow->addStretch(1);
    column->addLayout(clearRow);
    // The picker coroutine is started, not awaited. It gets its own copies of the draft pointer
    // and showDate, and the button serves as its anchor.
    connect(dateButton, &QAbstractButton::clicked, this, [draft, showDate, dateButton] {
        startTask(pickDraftDate(dateButton, draft, showDate), "filter date picker");
    });
    // Clearing removes the date, and showDate then relabels the button and hides this link.
    connect(clearDate, &QAbstractButton::clicked, this, [draft, showDate] {
        draft->filters.date.reset();
        showDate();
    });
    // Paints the starting date state.
    showDate();
}

void PatientFilterDialog::addActions()
{
    // The reset callback only raises the flag: the draft's filters stay as they were, and choose
    // returns the defaults in their place once the dialog is accepted.
    FilterDialogParts::addActions(
        this,
        textButton(u"filterReset"_s, m_s(u"clearFilters"), this),
        [draft = m_draft] { draft->reset = true; },
        m_s);
}
