#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QString>

class QWidget;

// The question before a patient is deleted. It first asks the server for the patient's unpaid
// balance; when there is one, the dialog names the open amounts per currency and the delete
// button reads "Delete anyway". A failed balance request is not reported: the plain question is
// shown. Completes with true only when the user pressed the delete button; false when cancelled,
// dismissed, or when `context` went away before the dialog could open. Never throws.
//
// The caller runs the deletion itself.
QCoro::Task<bool> confirmDeletePatient(QWidget *context, qint64 patientId, S s);

namespace PatientDelete {
// The open amounts of an unpaid summary's "totals", as the warning names them: "1500 USD + 2500.50
// SYP" (joined with " و " in Arabic). Entries without a currency or without an amount above zero
// are left out; nothing left gives the empty text.
QString formatUnpaidTotals(const QJsonArray &totals, bool isAr);
} // namespace PatientDelete
