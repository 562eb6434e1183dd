#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "features/appointments/appointments_state.h"

#include <QCoroTask>
#include <QDate>
#include <QList>

#include <optional>

class QWidget;

// The filter dialog of the appointments page, over the window of `anchor`: a treatment type of
// `types`, one date (the picker opens at the draft's date, else at `selectedDay`) and the order
// by date and time. Completes with the draft when applied or cleared (its `clear` flag set), and
// with nothing when cancelled, dismissed, or when the anchor went away.
QCoro::Task<std::optional<AppointmentFilterDraft>> openAppointmentFilters(
    QWidget *anchor, AppointmentFilterDraft draft, QList<LookupItem> types, QDate selectedDay, S s);
