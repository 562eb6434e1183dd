#pragma once

#include "core/l10n/app_strings.h"
#include "data/server_writes.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

class ModalDialog;
class QWidget;

// What a page or a dialog shows after a write (data/server_writes.h), written once: a failure
// as its flash, a write that left without an answer as the warning that it may have been saved.
//
//     const Submitted sent = co_await submit(m_api, Write::post(u"/appointments"_s, body));
//     if (!guard)
//         co_return;
//     if (reportWrite(this, sent, s) != WriteResult::Failed)
//         leave();                                     // the list reloads what the server holds

// Flashes over `page` how `sent` ended when it did not succeed, and gives the result. A write
// that may have been saved warns with "mayHaveBeenSaved"; the caller then leaves or reloads
// with the spinner, and never lets the same input be sent a second time.
WriteResult reportWrite(QWidget *page, const Submitted &sent, const S &s);

// How a dialog that sends its draft ended. MaybeSaved: the request left but no answer came, so
// the change may have been made; the caller reloads (with the spinner) before anything else
// can be entered.
enum class DialogOutcome { Cancelled, Saved, MaybeSaved };

// The save step of a dialog that sends its draft: runs `send` while the dialog shows it is
// saving, then closes it as saved; on a failure it flashes the failure and stays open with its
// input, except when the change may have been saved: then it warns and closes as MaybeSaved.
// Does nothing while the dialog is already saving.
QCoro::Task<> saveUnderDialog(QPointer<ModalDialog> dialog,
                              std::function<QCoro::Task<Submitted>()> send,
                              S s);
// The outcome of such a dialog from its result code (what exec() gave).
DialogOutcome dialogOutcome(int result);
