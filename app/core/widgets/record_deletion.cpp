#include "core/widgets/record_deletion.h"

#include "core/network/http_client.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/modal_layer.h"
#include "core/widgets/page_writes.h"
#include "data/server_writes.h"

#include <QWidget>

QCoro::Task<bool> confirmDeletion(QWidget *page, QString title, QString message, S s)
{
    // A named value: g++ 12 would destroy a braced temporary in a co_await expression twice.
    ConfirmOptions question;
    question.title = std::move(title);
    question.message = std::move(message);
    question.confirmLabel = s(u"delete");
    question.cancelLabel = s(u"cancel");
    question.destructive = true;
    question.outsideTap = OutsideTap::Cancel;
    co_return co_await confirmAction(page, std::move(question));
}

QCoro::Task<bool> deleteUnderProgress(QWidget *page, HttpClient *api, QString path, S s)
{
    const OwnerGuard guard(page);
    Submitted sent;
    {
        // Closes on every way out of this block, also when the page goes away meanwhile.
        BlockingProgress progress(page, s(u"deleting"));
        Write write = Write::remove(std::move(path));
        sent = co_await submit(api, std::move(write));
        if (!guard)
            co_return false;
        progress.close();
    }
    co_return reportWrite(page, sent, s) == WriteResult::Saved;
}
