#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "core/widgets/soft_card.h"
#include "features/appointments/appointments_state.h"

#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QString>

#include <functional>

class PatientAvatar;
class QToolButton;
class StatusBadge;

// The rows of an appointment list, made in one place: the heading of a date and the card of one
// appointment. Each is made once and bound to row after row as the list scrolls; everything a
// row shows or does comes in through bind() and the context.
struct AppointmentRowContext
{
    bool isAr = true;
    QLocale locale;
    QIcon moreIcon;
    std::function<void(const Appointment &)> onEdit;
    std::function<void(const Appointment &)> onDelete;
};

namespace AppointmentRows {
// The type's name in the interface language; empty without an embedded type.
QString typeName(const Appointment &appointment, bool isAr);
// The muted line of a card: the time text, " — " and the type's name.
QString detailLine(const Appointment &appointment, bool isAr);
// A date as the headings write it: weekday, day, short month and year.
QString headingDate(QDate day, const QLocale &locale);

} // namespace AppointmentRows

// The heading of a date: weekday, day, short month and year.
class AppointmentHeadingRow final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentHeadingRow)

public:
    static constexpr int height = 30;

    explicit AppointmentHeadingRow(QWidget *parent = nullptr);
    ~AppointmentHeadingRow() override;

    void bind(const AppointmentGroup &group, const AppointmentRowContext &context);
};

// The card of one appointment: the patient's avatar and name, the time and type, the status and
// the menu of edit and delete.
class AppointmentCardRow final : public SoftCard
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppointmentCardRow)

public:
    explicit AppointmentCardRow(QWidget *parent = nullptr);
    ~AppointmentCardRow() override;

    void bind(const Appointment &appointment, const AppointmentRowContext &context);

private:
    Appointment m_appointment;
    AppointmentRowContext m_context;
    PatientAvatar *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_detail = nullptr;
    StatusBadge *m_status = nullptr;
    QToolButton *m_more = nullptr;
};
