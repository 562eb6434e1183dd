#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/appointment.h"
#include "features/appointments/appointments_state.h"

#include <QIcon>
#include <QLocale>
#include <QString>

#include <functional>

class QWidget;

// The rows of an appointment list, made in one place: the heading of a date and the card of one
// appointment. Everything a row shows or does comes in through the context, so a list can make
// its rows when it needs them and in any container.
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

QWidget *header(const AppointmentGroup &group,
                const AppointmentRowContext &context,
                QWidget *parent);
QWidget *card(const Appointment &appointment, const AppointmentRowContext &context, QWidget *parent);
} // namespace AppointmentRows
