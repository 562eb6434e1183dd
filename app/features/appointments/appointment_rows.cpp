#include "features/appointments/appointment_rows.h"

#include "core/l10n/ascii_digits.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_palette.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_menu.h"
#include "core/widgets/patient_avatar.h"
#include "core/widgets/soft_card.h"
#include "core/widgets/status_badge.h"
#include "features/appointments/appointment_glyphs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *line(const QString &text, const QFont &font, TextRole role, int height, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    // Lines start at the page's start, also for a name written in the other script. Fixed line
    // heights keep a long list cheap to lay out.
    const bool rtl = parent->layoutDirection() == Qt::RightToLeft;
    label->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                        | Qt::AlignVCenter);
    label->setFixedHeight(height);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(label, role);
    return label;
}

// The card's menu, made when it is asked for: a long list would otherwise carry one per card.
void openMenu(QToolButton *more,
              const Appointment &appointment,
              const AppointmentRowContext &context)
{
    openRecordMenu(
        more,
        S(context.isAr),
        {u"appointmentMenu"_s, u"editAppointmentAction"_s, u"deleteAppointmentAction"_s},
        [onEdit = context.onEdit, appointment] {
            if (onEdit)
                onEdit(appointment);
        },
        [onDelete = context.onDelete, appointment] {
            if (onDelete)
                onDelete(appointment);
        });
}

} // namespace

QString AppointmentRows::typeName(const Appointment &appointment, bool isAr)
{
    return appointment.treatmentType ? appointment.treatmentType->label(isAr) : QString();
}

QString AppointmentRows::detailLine(const Appointment &appointment, bool isAr)
{
    return appointment.time + u" — "_s + typeName(appointment, isAr);
}

QString AppointmentRows::headingDate(QDate day, const QLocale &locale)
{
    const bool arabic = locale.language() == QLocale::Arabic;
    return asciiDigits(locale.toString(day, arabic ? u"ddd، d MMM yyyy"_s : u"ddd, MMM d, yyyy"_s));
}

AppointmentHeadingRow::AppointmentHeadingRow(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(u"appointmentDateHeader"_s);
    setTextFormat(Qt::PlainText);
    setFont(AppFont::cairo(14, 700));
    // Fixed line heights keep a long list cheap to lay out.
    setFixedHeight(height);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextRole(this, TextRole::Heading);
    setContentsMargins(4, 6, 4, 0);
}

AppointmentHeadingRow::~AppointmentHeadingRow() = default;

void AppointmentHeadingRow::bind(const AppointmentGroup &group, const AppointmentRowContext &context)
{
    // Lines start at the page's start, also for a name written in the other script.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter);
    setText(AppointmentRows::headingDate(group.day, context.locale));
}

// The row is the card itself: a widget around it would be one more to make, polish and lay out
// for every card in view.
AppointmentCardRow::AppointmentCardRow(QWidget *parent)
    : SoftCard(parent)
{
    setObjectName(u"appointmentCard"_s);
    setPadding(QMargins(14, 12, 8, 12));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_avatar = new PatientAvatar(QString(), 44, this);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    m_name = line(QString(), AppFont::cairo(15, 700), TextRole::Body, 24, this);
    m_name->setObjectName(u"appointmentPatient"_s);
    text->addWidget(m_name);
    m_detail = line(QString(), AppFont::cairo(13, 400), TextRole::Muted, 20, this);
    m_detail->setObjectName(u"appointmentDetail"_s);
    text->addWidget(m_detail);
    row->addLayout(text, 1);

    m_status = new StatusBadge(QString(), QString(), this);
    m_status->setObjectName(u"appointmentStatus"_s);
    row->addWidget(m_status, 0, Qt::AlignVCenter);

    m_more = new QToolButton(this);
    m_more->setObjectName(u"appointmentMenuButton"_s);
    m_more->setIconSize(QSize(22, 22));
    m_more->setAutoRaise(true);
    m_more->setCursor(Qt::PointingHandCursor);
    m_more->setMinimumSize(44, 44);
    m_more->setFocusPolicy(Qt::StrongFocus);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        openMenu(m_more, m_appointment, m_context);
    });
    row->addWidget(m_more, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(row);
}

AppointmentCardRow::~AppointmentCardRow() = default;

void AppointmentCardRow::bind(const Appointment &appointment, const AppointmentRowContext &context)
{
    m_appointment = appointment;
    m_context = context;
    const S s(context.isAr);
    const QString name = appointment.patient ? appointment.patient->name : QString();
    const QString detail = AppointmentRows::detailLine(appointment, context.isAr);
    setProperty("appointmentId", appointment.id);
    setAccessibleName(name + u", "_s + detail);
    m_avatar->setName(name);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (QLabel *label : {m_name, m_detail})
        label->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute
                            | Qt::AlignVCenter);
    m_name->setText(name);
    m_detail->setText(detail);
    m_status->setStatus(s(QString(u"status_"_s + appointment.status)), appointment.status);
    m_more->setIcon(context.moreIcon);
    m_more->setToolTip(s(u"more"));
    m_more->setAccessibleName(s(u"more"));
}
