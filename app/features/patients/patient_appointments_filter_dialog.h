#pragma once

#include "core/l10n/app_strings.h"
#include "core/models/lookup_item.h"
#include "features/patients/patient_appointments_rules.h"

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

class QWidget;

// The filter dialog of the patient's appointments tab: treatment type, day and the order by date
// and time. It works on a copy; "Apply" hands the copy back, "Clear" the filters with nothing
// set, and Cancel, Esc or a click outside nothing at all.
namespace PatientAppointmentsFilterDialog {

// Opens the dialog over the window of `anchor`; `types` is the session's full list of treatment
// types, whatever the patient's age. Completes with nothing when the dialog was dismissed or the
// anchor went away.
QCoro::Task<std::optional<PatientAppointmentFilters>> ask(QWidget *anchor,
                                                          PatientAppointmentFilters current,
                                                          QList<LookupItem> types,
                                                          S s);

} // namespace PatientAppointmentsFilterDialog
