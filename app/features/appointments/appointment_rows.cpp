#include "features/appointments/appointment_rows.h"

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
    return locale.toString(day, arabic ? u"ddd، d MMM yyyy"_s : u"ddd, MMM d, yyyy"_s);
}

QWidget *AppointmentRows::header(const AppointmentGroup &group,
                                 const AppointmentRowContext &context,
                                 QWidget *parent)
{
    QLabel *label = line(headingDate(group.day, context.locale),
                         AppFont::cairo(14, 700),
                         TextRole::Heading,
                         30,
                         parent);
    label->setObjectName(u"appointmentDateHeader"_s);
    label->setContentsMargins(4, 6, 4, 0);
    return label;
}

QWidget *AppointmentRows::card(const Appointment &appointment,
                               const AppointmentRowContext &context,
                               QWidget *parent)
{
    const S s(context.isAr);
    auto *card = new SoftCard(parent);
    card->setObjectName(u"appointmentCard"_s);
    card->setProperty("appointmentId", appointment.id);
    card->setPadding(QMargins(14, 12, 8, 12));
    const QString name = appointment.patient ? appointment.patient->name : QString();
    card->setAccessibleName(name + u", "_s + detailLine(appointment, context.isAr));

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new PatientAvatar(name, 44, card), 0, Qt::AlignVCenter);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    QLabel *nameLine = line(name, AppFont::cairo(15, 700), TextRole::Body, 24, card);
    nameLine->setObjectName(u"appointmentPatient"_s);
    text->addWidget(nameLine);
    QLabel *detail = line(detailLine(appointment, context.isAr),
                          AppFont::cairo(13, 400),
                          TextRole::Muted,
                          20,
                          card);
    detail->setObjectName(u"appointmentDetail"_s);
    text->addWidget(detail);
    row->addLayout(text, 1);

    auto *badge = new StatusBadge(s(QString(u"status_"_s + appointment.status)),
                                  appointment.status,
                                  card);
    badge->setObjectName(u"appointmentStatus"_s);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *more = new QToolButton(card);
    more->setObjectName(u"appointmentMenuButton"_s);
    more->setIcon(context.moreIcon);
    more->setIconSize(QSize(22, 22));
    more->setToolTip(s(u"more"));
    more->setAccessibleName(s(u"more"));
    more->setAutoRaise(true);
    more->setCursor(Qt::PointingHandCursor);
    more->setMinimumSize(44, 44);
    more->setFocusPolicy(Qt::StrongFocus);
    QObject::connect(more, &QAbstractButton::clicked, more, [more, appointment, context] {
        openMenu(more, appointment, context);
    });
    row->addWidget(more, 0, Qt::AlignVCenter);
    card->contentLayout()->addLayout(row);
    return card;
}
