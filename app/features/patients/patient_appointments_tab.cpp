#include "features/patients/patient_appointments_tab.h"

#include "core/api/start_task.h"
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
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace PatientPageParts;

namespace {

constexpr int clampWidth = 1120;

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

} // namespace

PatientAppointmentsTab::PatientAppointmentsTab(PatientFileContext *file, QWidget *parent)
    : QWidget(parent)
    , m_file(file)
{
    setObjectName(u"AppointmentsTab"_s);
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

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(u"appointmentScroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_status = new LoadStatus(m_scroll, this);
    m_status->setObjectName(u"appointmentsStatus"_s);
    m_status->setEmptyPicture(u"assets/svg/calendar.svg"_s);
    page->addWidget(m_status, 1);

    if (m_session)
        connect(m_session, &SessionView::changed, this, [this] { retranslate(); });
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

QString PatientAppointmentsTab::headingFor(const QString &dateText, bool isAr, QDate today)
{
    QDate day = PatientAppointments::dayOf(dateText);
    if (!day.isValid())
        day = today;
    if (isAr)
        return QLocale(QLocale::Arabic).toString(day, u"dddd، d MMMM yyyy"_s);
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, u"ddd, MMM d, yyyy"_s);
}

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
    m_appointments.clear();
    if (m_file && m_file->patient()) {
        try {
            m_appointments = PatientAppointments::fromRecord(*m_file->patient());
        } catch (const ModelFormatError &) {
            // A record whose list cannot be read shows no appointments rather than half of them.
            m_appointments.clear();
        }
    }
    m_groups = PatientAppointments::grouped(
        PatientAppointments::filtered(m_appointments, m_filters, QDateTime::currentDateTime()));
    const QColor filterColor = m_filters.isActive() ? QColor::fromRgba(AppPalette::darkGold)
                                                    : AppColors::fgMuted(this);
    m_filterButton->setIcon(glyphIcon(PatientGlyph::filter, filterColor, 16));
    m_filterButton->setProperty("filtersActive", m_filters.isActive());
    rebuildChips();
    rebuildList();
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
    while (QLayoutItem *item = m_chipLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_chipRow->setVisible(m_filters.isActive());
    if (!m_filters.isActive())
        return;
    const S s = strings();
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
    auto *clear = textButton(u"clearFiltersButton"_s, s(u"clearFilters"), m_chipRow);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        changeFilters(PatientAppointmentFilters());
    });
    m_chipLayout->addWidget(clear);
}

void PatientAppointmentsTab::rebuildList()
{
    const S s = strings();
    auto *column = new QWidget;
    column->setObjectName(u"appointmentGroups"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (const PatientAppointments::Group &group : std::as_const(m_groups))
        layout->addWidget(makeGroup(group, s, column));
    layout->addStretch(1);
    auto *clamp = new DesktopClamp(column, clampWidth);
    clamp->setPaddings(QMargins(28, 0, 28, 24), QMargins(16, 0, 16, 24));
    // The old list goes from the event loop: a card's own menu may have led here.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(clamp);
    m_listClamp = clamp;
}

QWidget *PatientAppointmentsTab::makeGroup(const PatientAppointments::Group &group,
                                           const S &s,
                                           QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(u"appointmentGroup"_s);
    box->setProperty("dateText", group.first);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *heading = new QLabel(headingFor(group.first, s.isAr(), QDate::currentDate()), box);
    heading->setObjectName(u"appointmentGroupHeading"_s);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(AppFont::cairo(15, 800));
    setTextRole(heading, TextRole::Heading);
    layout->addWidget(heading);
    for (const Appointment &appointment : group.second)
        layout->addWidget(makeCard(appointment, s, box));
    return box;
}

QWidget *PatientAppointmentsTab::makeCard(const Appointment &appointment,
                                          const S &s,
                                          QWidget *parent)
{
    auto *card = new SoftCard(parent);
    card->setObjectName(u"appointmentCard"_s);
    card->setProperty("appointmentId", appointment.id);
    card->setPadding(QMargins(14, 10, 8, 10));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *clock = new QLabel(card);
    clock->setPixmap(
        appIcon(AppIconKind::Clock, QColor::fromRgba(AppPalette::gold), 22).pixmap(22, 22));
    row->addWidget(clock, 0, Qt::AlignVCenter);
    const QString type = appointment.treatmentType ? appointment.treatmentType->label(s.isAr())
                                                   : QString();
    auto *text = new QLabel(appointment.time + u'\n' + type, card);
    text->setObjectName(u"appointmentText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setFont(AppFont::cairo(14, 600));
    setTextRole(text, TextRole::Body);
    row->addWidget(text, 1);
    row->addWidget(new StatusBadge(s(QString(u"status_"_s + appointment.status)),
                                   appointment.status,
                                   card),
                   0,
                   Qt::AlignVCenter);
    auto *more = iconButton(u"appointmentMenuButton"_s,
                            glyphIcon(PatientGlyph::more, AppColors::fgMuted(this), 22),
                            s(u"more"),
                            card);
    connect(more, &QAbstractButton::clicked, this, [this, appointment, more] {
        openMenu(appointment, more);
    });
    row->addWidget(more, 0, Qt::AlignVCenter);
    card->contentLayout()->addLayout(row);
    card->setAccessibleName(appointment.time + u' ' + type);
    return card;
}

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
