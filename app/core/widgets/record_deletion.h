#pragma once

#include "core/l10n/app_strings.h"

#include <QCoroTask>
#include <QString>

class HttpClient;
class QWidget;

// Deleting one record from a page, in two steps (a patient's deletion asks its own question,
// confirmDeletePatient, and then takes the second step):
//
//     const OwnerGuard guard(this);
//     const bool confirmed = co_await confirmDeletion(this, title, message, s);
//     if (!confirmed || !guard)
//         co_return;
//     const bool deleted = co_await deleteUnderProgress(this, m_api, path, s);
//     if (!guard)
//         co_return;
//     ...                       // then the page reloads what the server holds now

// The question: the title, the message, "Cancel" and a red "Delete"; a click outside or Esc
// cancels. Completes with true only when the user pressed Delete, and with false when `page`
// went away meanwhile.
QCoro::Task<bool> confirmDeletion(QWidget *page, QString title, QString message, S s);

// Sends DELETE `path` under the blocking "Deleting" dialog, which closes on every way out. A
// failure is shown over `page` as reportWrite() shows it; no server client counts as offline.
// Completes with true when the server deleted the record, and with false when it did not, when
// no answer came, or when `page` went away meanwhile (then nothing of the page is touched).
QCoro::Task<bool> deleteUnderProgress(QWidget *page, HttpClient *api, QString path, S s);
