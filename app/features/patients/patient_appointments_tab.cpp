/*
 * Shows the patient file's appointments as one recycled list whose rows are day headings and
 * appointment cards, with the active filters as removable chips above it. rebuild() is the hub: it
 * reads the appointments from the file's loaded patient record, filters and groups them through
 * PatientAppointments, then rebuilds the flat m_rows index the list reads and the chips. It runs
 * through retranslate() on construction and on a session change, and directly on a patient change
 * and on each filter change. The list asks for kinds, bindings, heights and keys by row index, all
 * answered from m_rows and m_groups, so both must describe the same content when setCount is
 * called. Adding and editing go through the router to the appointment form and deleting goes to
 * the server; each then asks the file to reload.
 */
#include "features/patients/patient_appointments_tab.h"

#include "core/api/start_task.h"
#include "core/l10n/ascii_digits.h"
#include "core/models/model_format_error.h"
#include "core/network/http_client.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/utils/owner_guard.h"
#include "core/utils/wire_format.h"
#include "core/widgets/app_buttons.h"
#include "core/widgets/app_chip.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/desktop_layout.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/load_status.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_toolbar.h"
#include "core/widgets/record_deletion.h"
#include "core/widgets/recycled_list.h"
#include "core/widgets/session_view.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/common/patient_file_context.h"
#include "features/common/patient_glyphs.h"
#include "features/common/patient_page_parts.h"
#include "features/patients/patient_appointments_filter_dialog.h"

#include "lookup/lookup.h"
#include "router/router.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

// Passed both to the header's clamp and to the list's margin computation, so the header and the
// list are limited by the same width.
constexpr int clampWidth = 1120;
// Between the cards of a day; a day's heading stands further below the day above.
constexpr int cardSpacing = 8;
// The list already puts cardSpacing between every pair of rows, so this is only the extra: 14 - 8
// = 6, which makes the gap above every heading but the first 14 in all.
constexpr int groupLead = 14 - cardSpacing;

// The removal callback is connected with the chip as its context, so it is no longer called once
// the chip has been deleted.
AppChip *filterChip(const QString &label,
                    const QString &objectName,
                    std::function<void()> onRemove,
                    QWidget *parent)
{
    auto *chip = new AppChip(label, AppChip::Kind::Removable, parent);
    chip->setObjectName(objectName);
    chip->setFont(AppFont::cairo(12, 700));
    chip->setAccessibleName(label);
    QObject::connect(chip, &AppChip::removeRequested, chip, std::move(onRemove));
    return chip;
}

// One appointment: a gold clock, its time over its treatment type, its status and the menu.
// Made once with all its controls, then shown for one appointment after another by bind().
class AppointmentCard final : public SoftCard
{
public:
    using OpenMenu = std::function<void(QToolButton *button)>;

    explicit AppointmentCard(QWidget *parent)
        : SoftCard(parent)
    {
        setObjectName(u"appointmentCard"_s);
        setPadding(QMargins(14, 10, 8, 10));
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *clock = new QLabel(this);
        clock->setPixmap(
            appIcon(AppIconKind::Clock, QColor::fromRgba(AppPalette::gold), 22).pixmap(22, 22));
        row->addWidget(clock, 0, Qt::AlignVCenter);
        m_text = new QLabel(this);
        m_text->setObjectName(u"appointmentText"_s);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setFont(AppFont::cairo(14, 600));
        setTextRole(m_text, TextRole::Body);
        row->addWidget(m_text, 1);
        m_badge = new StatusBadge(QString(), QString(), this);
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
        // The menu button starts without icon or tooltip; bind() sets them, since they depend on
        // the current colours and language.
        m_more = iconButton(u"appointmentMenuButton"_s, QIcon(), QString(), this);
        // The click goes through m_openMenu, which bind() replaces, so a reused card opens the
        // menu for the appointment it shows now; an empty callback, as in height measuring, makes
        // the click do nothing.
        connect(m_more, &QAbstractButton::clicked, this, [this] {
            if (m_openMenu)
                m_openMenu(m_more);
        });
        row->addWidget(m_more, 0, Qt::AlignVCenter);
        contentLayout()->addLayout(row);
    }

    // Called again each time the list reuses this card for another row, so it sets every field on
    // every call; an appointment without a treatment type gets an empty second line rather than
    // the previous card's type.
    void bind(const S &s, const Appointment &appointment, OpenMenu openMenu)
    {
        m_openMenu = std::move(openMenu);
        setProperty("appointmentId", appointment.id);
        const QString type = appointment.treatmentType ? appointment.treatmentType->label(s.isAr())
                                                       : QString();
        m_text->setText(appointment.time + u'\n' + type);
        // The badge's text is the translation of "status_" plus the raw status; the raw status
        // goes along as the badge's second argument.
        m_badge->setStatus(s(QString(u"status_"_s + appointment.status)), appointment.status);
        m_more->setIcon(glyphIcon(PatientGlyph::more, AppColors::fgMuted(this), 22));
        m_more->setToolTip(s(u"more"));
        m_more->setAccessibleName(s(u"more"));
        setAccessibleName(appointment.time + u' ' + type);
    }

private:
    QLabel *m_text = nullptr;
    StatusBadge *m_badge = nullptr;
    QToolButton *m_more = nullptr;
    OpenMenu m_openMenu;
};

// The heading of a day's group: the day in the language's long form. A day stands this much
// further below the card above it than the cards of a day stand from each other.
class DayHeading final : public QWidget
{
public:
    // Built with zero margins; bind() sets the top margin, which is where the extra gap above a
    // group comes from.
    explicit DayHeading(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"appointmentGroup"_s);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_label = new QLabel(this);
        m_label->setObjectName(u"appointmentGroupHeading"_s);
        m_label->setTextFormat(Qt::PlainText);
        m_label->setFont(AppFont::cairo(15, 800));
        setTextRole(m_label, TextRole::Heading);
        column->addWidget(m_label);
    }

    // lead is the extra top margin: bindRow passes 0 for the first row and groupLead for the rest,
    // and rowHeight adds the same amount to the measured height so the list reserves room for it.
    void bind(const QString &dateText, const QString &heading, int lead)
    {
        setProperty("dateText", dateText);
        m_label->setText(heading);
        layout()->setContentsMargins(0, lead, 0, 0);
    }

private:
    QLabel *m_label = nullptr;
};

} // namespace

// Builds the header (toolbar, filter button, chip row) inside a width clamp, then the list inside
// a load status, and wires the session and file signals; the closing retranslate() sets all texts
// and performs the first rebuild.
PatientAppointmentsTab::PatientAppointmentsTab(PatientFileContext *file, QWidget *parent)
    : QWidget(parent)
    , m_file(file)
{
    setObjectName(u"AppointmentsTab"_s);
    // Later code (the signal hookup, the type chip and the filter dialog) checks m_session before
    // use, so a null session view leaves those parts out.
    m_session = SessionView::of(parent ? static_cast<QObject *>(parent) : file);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *header = new QWidget;
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_filterButton = new OutlineBtn(QString());
    m_filterButton->setObjectName(u"appointmentFilterButton"_s);
    m_filterButton->setMinimumHeight(44);
    connect(m_filterButton, &QAbstractButton::clicked, this, [this] {
        startTask(openFilters(), "patient appointments filter");
    });
    m_toolbar = new PageToolbar({.addLabel = strings()(u"addAppointment"),
                                 .onAdd = [this] { add(); },
                                 .filters = {m_filterButton}},
                                header);
    // addButton() is treated as possibly null, here and in retranslate().
    if (m_toolbar->addButton())
        m_toolbar->addButton()->setObjectName(u"addAppointmentButton"_s);
    column->addWidget(m_toolbar);
    m_chipRow = new QWidget(header);
    m_chipRow->setObjectName(u"appointmentFilterChips"_s);
    m_chipLayout = new FlowLayout(m_chipRow, 8, 8);
    m_chipLayout->setContentsMargins(0, 0, 0, 10);
    column->addWidget(m_chipRow);
    m_header = new DesktopClamp(header, clampWidth, std::nullopt, this);
    m_header->setPaddings(QMargins(28, 16, 28, 0), QMargins(16, 12, 16, 0));
    page->addWidget(m_header);

    // buildList() must come before the LoadStatus, since the status is given m_list.
    buildList();
    m_status = new LoadStatus(m_list, this);
    m_status->setObjectName(u"appointmentsStatus"_s);
    m_status->setEmptyPicture(u"assets/svg/calendar.svg"_s);
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
    // A new or reloaded patient record rebuilds the list from it; the chosen filters stay as they
    // are.
    if (m_file)
        connect(m_file, &PatientFileContext::patientChanged, this, [this] { rebuild(); });
    retranslate();
}

PatientAppointmentsTab::~PatientAppointmentsTab() = default;

S PatientAppointmentsTab::strings() const
{
    return stringsOf(m_session);
}

void PatientAppointmentsTab::setFilters(const PatientAppointmentFilters &filters)
{
    m_filters = filters;
    rebuild();
}

// An unreadable date text falls back to today, so a heading always shows a real day. Arabic uses
// the Arabic locale's long form and then asciiDigits on the result; every other language gets the
// US English short form.
QString PatientAppointmentsTab::headingFor(const QString &dateText, bool isAr, QDate today)
{
    QDate day = PatientAppointments::dayOf(dateText);
    if (!day.isValid())
        day = today;
    if (isAr)
        return asciiDigits(QLocale(QLocale::Arabic).toString(day, u"dddd، d MMMM yyyy"_s));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, u"ddd, MMM d, yyyy"_s);
}

// Resets every language-dependent text and then rebuilds, because chips, headings and cards also
// carry translated text.
void PatientAppointmentsTab::retranslate()
{
    const S s = strings();
    if (PageAddButton *addButton = m_toolbar->addButton()) {
        addButton->setText(s(u"addAppointment"));
        addButton->setAccessibleName(s(u"addAppointment"));
    }
    m_filterButton->setText(s(u"filter"));
    m_filterButton->setAccessibleName(s(u"filter"));
    m_status->setEmptyMessage(s(u"empty"));
    rebuild();
}

// --- the list --------------------------------------------------------------------------------

void PatientAppointmentsTab::rebuild()
{
    // Cleared first so that a missing file or a file with no loaded patient shows no appointments.
    m_appointments.clear();
    if (m_file && m_file->patient()) {
        try {
            m_appointments = PatientAppointments::fromRecord(*m_file->patient());
        } catch (const ModelFormatError &) {
            // A record whose list cannot be read shows no appointments rather than half of them.
            m_appointments.clear();
        }
    }
    // Filtering takes the current time because startsAt falls back to today's date for an
    // appointment whose date does not read; grouping keeps the filtered order inside each day.
    m_groups = PatientAppointments::grouped(
        PatientAppointments::filtered(m_appointments, m_filters, QDateTime::currentDateTime()));
    // The filter button's icon turns dark gold and its filtersActive property is set while the
    // filters are active, so the style can mark it.
    const QColor filterColor = m_filters.isActive() ? QColor::fromRgba(AppPalette::darkGold)
                                                    : AppColors::fgMuted(this);
    m_filterButton->setIcon(glyphIcon(PatientGlyph::filter, filterColor, 16));
    m_filterButton->setProperty("filtersActive", m_filters.isActive());
    // The rows first: showing the chips lays the list out again, which reads the rows.
    rebuildList();
    rebuildChips();
    // The last argument is true when the record gave no appointments or none of them passed the
    // filters.
    m_status->setState(false, std::nullopt, m_appointments.isEmpty() || m_groups.isEmpty());
}

void PatientAppointmentsTab::changeFilters(PatientAppointmentFilters filters)
{
    // A chip's own click may have led here, and the chips are made again: later, from the loop.
    QMetaObject::invokeMethod(
        this, [this, filters] { setFilters(filters); }, Qt::QueuedConnection);
}

void PatientAppointmentsTab::rebuildChips()
{
    // Taken widgets are hidden at once so they vanish before their deferred delete; the layout
    // item itself is freed here.
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // With no active filter the whole row is hidden and nothing is added, not even the clear
    // button.
    m_chipRow->setVisible(m_filters.isActive());
    if (!m_filters.isActive())
        return;
    const S s = strings();
    // A type chip appears only when the filtered id is among the session's treatment types, since
    // its label comes from there; an unknown id gets no chip though it still narrows the list.
    if (m_filters.typeFilter && m_session) {
        for (const LookupItem &type : m_session->treatmentTypes()) {
            if (type.id != *m_filters.typeFilter)
                continue;
            m_chipLayout->addWidget(filterChip(
                type.label(s.isAr()),
                u"typeFilterChip"_s,
                [this] {
                    PatientAppointmentFilters next = m_filters;
                    next.typeFilter.reset();
                    changeFilters(next);
                },
                m_chipRow));
            break;
        }
    }
    if (m_filters.dateFilter)
        m_chipLayout->addWidget(filterChip(
            WireFormat::date(*m_filters.dateFilter),
            u"dateFilterChip"_s,
            [this] {
                PatientAppointmentFilters next = m_filters;
                next.dateFilter.reset();
                changeFilters(next);
            },
            m_chipRow));
    // Any order other than "asc" gets a chip with the descending label; removing it sets the order
    // back to "asc".
    if (m_filters.order != u"asc")
        m_chipLayout->addWidget(filterChip(
            s(u"sortDesc"),
            u"orderFilterChip"_s,
            [this] {
                PatientAppointmentFilters next = m_filters;
                next.order = u"asc"_s;
                changeFilters(next);
            },
            m_chipRow));
    // Clearing goes through changeFilters with default-constructed filters: no type, no day, order
    // "asc".
    auto *clear = textButton(u"clearFiltersButton"_s, s(u"clearFilters"), m_chipRow);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        changeFilters(PatientAppointmentFilters());
    });
    m_chipLayout->addWidget(clear);
}

// make index 0 builds a DayHeading and index 1 an AppointmentCard, matching what kind returns. The
// key keeps a row's identity across rebuilds: a card with id 42 is "a:42", a heading is "d:" plus
// its stored date text.
void PatientAppointmentsTab::buildList()
{
    RecycledList::Rows rows;
    rows.make = {[](QWidget *parent) -> QWidget * { return new DayHeading(parent); },
                 [](QWidget *parent) -> QWidget * { return new AppointmentCard(parent); }};
    rows.kind = [this](int index) { return m_rows.at(size_t(index)).card ? 1 : 0; };
    rows.bind = [this](QWidget *row, int index) { bindRow(row, index); };
    rows.height = [this](int index, int width) { return rowHeight(index, width); };
    rows.key = [this](int index) -> QString {
        const Row &shown = m_rows.at(size_t(index));
        const PatientAppointments::Group &group = m_groups.at(shown.group);
        return shown.card ? u"a:"_s + QString::number(group.second.at(shown.item).id)
                          : u"d:"_s + group.first;
    };
    m_list = new RecycledList(std::move(rows));
    m_list->setObjectName(u"appointmentGroups"_s);
    m_list->setSpacing(cardSpacing);
    m_list->viewport()->setAutoFillBackground(false);
    // The watcher reports when the list switches between wide and narrow, which changes the
    // margins.
    m_watcher = new DesktopWidthWatcher(m_list);
    connect(m_watcher, &DesktopWidthWatcher::wideChanged, this, [this] { applyWidth(); });
    // The list lays its viewport out in its own resize: the viewport's width is the one to follow.
    m_list->viewport()->installEventFilter(this);
    // Sets the first margins before the list is shown.
    applyWidth();
}

// Only resizes of the list's viewport recompute margins; every event still goes on to the base
// class, so none is consumed here.
bool PatientAppointmentsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        applyWidth();
    return QWidget::eventFilter(watched, event);
}

// Margins come from the viewport's width and the wide flag, given side margins of 28 or 16 and 24
// below, with clampWidth as the limit. They are pushed only when they differ, so a resize that
// keeps the same margins does not call setMargins again.
void PatientAppointmentsTab::applyWidth()
{
    const QMargins margins = clampedListMargins(m_list->viewport()->width(),
                                                m_watcher->isWide(),
                                                QMargins(28, 0, 28, 24),
                                                QMargins(16, 0, 16, 24),
                                                clampWidth);
    if (margins != m_margins) {
        m_margins = margins;
        m_list->setMargins(margins);
    }
}

// Flattens m_groups into rows: one heading per group (item -1), then one card per appointment;
// groups of 2 and 1 appointments give heading, card, card, heading, card, 5 rows. Cached heights
// are dropped so a rebuild after a language change measures again, and setCount comes last so the
// list reads the new rows.
void PatientAppointmentsTab::rebuildList()
{
    m_rows.clear();
    for (int group = 0; group < m_groups.size(); ++group) {
        m_rows.push_back({false, group, -1});
        for (int item = 0; item < m_groups.at(group).second.size(); ++item)
            m_rows.push_back({true, group, item});
    }
    m_heights.clear();
    m_list->setCount(int(m_rows.size()));
}

// The casts rely on kind() and make agreeing on which widget each row has. The card's menu
// callback captures a copy of the appointment, so it does not depend on m_groups after a later
// rebuild.
void PatientAppointmentsTab::bindRow(QWidget *row, int index)
{
    const Row &shown = m_rows.at(size_t(index));
    const PatientAppointments::Group &group = m_groups.at(shown.group);
    const S s = strings();
    if (shown.card) {
        const Appointment &appointment = group.second.at(shown.item);
        static_cast<AppointmentCard *>(row)->bind(s,
                                                  appointment,
                                                  [this, appointment](QToolButton *more) {
                                                      openMenu(appointment, more);
                                                  });
        return;
    }
    static_cast<DayHeading *>(row)->bind(group.first,
                                         headingFor(group.first, s.isAr(), QDate::currentDate()),
                                         index == 0 ? 0 : groupLead);
}

// The cache key is the kind plus the width, such as "card@600". The measuring widget is a hidden
// temporary child of the list, bound with an empty menu callback and destroyed on return.
int PatientAppointmentsTab::rowHeight(int index, int width)
{
    const Row &shown = m_rows.at(size_t(index));
    // Every heading is one line and every card two: one of each is measured.
    const QString key = (shown.card ? u"card@"_s : u"heading@"_s) + QString::number(width);
    if (!m_heights.contains(key)) {
        const S s = strings();
        const PatientAppointments::Group &group = m_groups.at(shown.group);
        if (shown.card) {
            AppointmentCard card(m_list);
            card.setObjectName(u"measuredCard"_s);
            card.hide();
            card.bind(s, group.second.at(shown.item), {});
            card.ensurePolished();
            m_heights.insert(key,
                             card.hasHeightForWidth() ? card.heightForWidth(width)
                                                      : card.sizeHint().height());
        } else {
            DayHeading heading(m_list);
            heading.hide();
            heading.bind(group.first, headingFor(group.first, s.isAr(), QDate::currentDate()), 0);
            m_heights.insert(key, heading.sizeHint().height());
        }
    }
    // The cached value leaves out the lead, so it is added here for every heading after the first,
    // matching the top margin bindRow gives it.
    return m_heights.value(key) + (!shown.card && index > 0 ? groupLead : 0);
}

// Edit opens the form; delete runs the remove coroutine through startTask. Each action holds its
// own copy of the appointment.
void PatientAppointmentsTab::openMenu(const Appointment &appointment, QToolButton *button)
{
    openRecordMenu(
        button,
        strings(),
        {u"appointmentMenu"_s, u"editAppointmentAction"_s, u"deleteAppointmentAction"_s},
        [this, appointment] { edit(appointment); },
        [this, appointment] { startTask(remove(appointment), "appointment deletion"); });
}

// --- actions ---------------------------------------------------------------------------------

QCoro::Task<> PatientAppointmentsTab::openFilters()
{
    // The guard tells whether the tab still exists after the dialog's await; a destroyed tab or a
    // cancelled dialog leaves the filters as they were.
    const OwnerGuard guard(this);
    const QList<LookupItem> types = m_session ? m_session->treatmentTypes() : QList<LookupItem>();
    const std::optional<PatientAppointmentFilters> chosen
        = co_await PatientAppointmentsFilterDialog::ask(this, m_filters, types, strings());
    if (!guard || !chosen)
        co_return;
    setFilters(*chosen);
}

void PatientAppointmentsTab::reloadFile()
{
    if (m_file)
        m_file->reload();
}

// Opens the new-appointment form for this patient by route, with the file context passed along.
// The callback holds its own QPointer to the file and reloads it only if the file still exists
// then.
void PatientAppointmentsTab::add()
{
    Router *router = Router::of(this);
    if (!router || !m_file)
        return;
    router->push(u"/appointments/new?patient="_s + QString::number(m_file->patientId()),
                 {},
                 m_file,
                 [file = m_file](const QVariant &) {
                     if (file)
                         file->reload();
                 });
}

// Same as add(), but the route names the appointment's id and the appointment itself goes along as
// the route's value.
void PatientAppointmentsTab::edit(const Appointment &appointment)
{
    Router *router = Router::of(this);
    if (!router || !m_file)
        return;
    router->push(u"/appointments/"_s + QString::number(appointment.id) + u"/edit"_s,
                 QVariant::fromValue(appointment),
                 m_file,
                 [file = m_file](const QVariant &) {
                     if (file)
                         file->reload();
                 });
}

// Takes the appointment by value because the coroutine runs past the caller's frame. The guard is
// checked after each await, after the confirmation and after the delete request, before anything
// touches the tab; the file is reloaded once the request has finished.
QCoro::Task<> PatientAppointmentsTab::remove(Appointment appointment)
{
    const S s = strings();
    const OwnerGuard guard(this);
    const bool confirmed = co_await confirmDeletion(this,
                                                    s(u"deleteAppointment"),
                                                    s(u"confirmDeleteAppointment"),
                                                    s);
    if (!confirmed || !guard)
        co_return;
    HttpClient *api = published<HttpClient>(this);
    const QString path = u"/appointments/"_s + QString::number(appointment.id);
    co_await deleteUnderProgress(this, api, path, s);
    if (!guard)
        co_return;
    reloadFile();
}
