/*
 * Turns a finished write into what the user sees: reportWrite flashes a failure or a
 * may-have-been-saved warning; saveUnderDialog runs a send while a dialog shows it is saving and
 * closes the dialog according to the result; dialogOutcome reads that close back.
 */
#include "core/widgets/page_writes.h"

#include "core/widgets/app_flash.h"
#include "core/widgets/modal_layer.h"

namespace {

// Result code that saveUnderDialog passes to done() for a maybe-saved close; dialogOutcome tells
// it apart from Accepted.
constexpr int maybeSavedResult = 2;

} // namespace

WriteResult reportWrite(QWidget *page, const Submitted &sent, const S &s)
{
    // A Saved write shows no flash.
    const WriteResult result = sent.result();
    if (result == WriteResult::MaybeSaved)
        showAppFlash(page, s(u"mayHaveBeenSaved"), FlashKind::Warning);
    else if (result == WriteResult::Failed)
        showAppFlash(page, *sent.failure);
    return result;
}

QCoro::Task<> saveUnderDialog(QPointer<ModalDialog> dialog,
                              std::function<QCoro::Task<Submitted>()> send,
                              S s)
{
    // A dialog that is gone or already saving skips the send, so the same draft is not sent twice
    // at once.
    if (!dialog || dialog->isSaving())
        co_return;
    dialog->setSaving(true);
    const Submitted sent = co_await send();
    // The dialog may have been destroyed while the send was awaited.
    if (!dialog)
        co_return;
    switch (reportWrite(dialog, sent, s)) {
    case WriteResult::Saved:
        dialog->accept();
        break;
    case WriteResult::MaybeSaved:
        dialog->done(maybeSavedResult);
        break;
    case WriteResult::Failed:
        // Only a failure turns saving off again, leaving the dialog open with its input.
        dialog->setSaving(false);
        break;
    }
}

DialogOutcome dialogOutcome(int result)
{
    if (result == ModalDialog::Accepted)
        return DialogOutcome::Saved;
    // Every other code counts as cancelled.
    return result == maybeSavedResult ? DialogOutcome::MaybeSaved : DialogOutcome::Cancelled;
}
