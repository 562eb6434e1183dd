#include "core/widgets/record_deletion.h"

#include "core/api/api_exception.h"
#include "core/network/http_client.h"
#include "core/utils/owner_guard.h"
#include "core/widgets/app_flash.h"
#include "core/widgets/modal_layer.h"

#include <QWidget>

#include <optional>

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
    std::optional<ApiException> failure;
    {
        // Closes on every way out of this block, also when the page goes away meanwhile.
        BlockingProgress progress(page, s(u"deleting"));
        try {
            if (!api)
                throw ApiException::offline(ApiText::cannotConnect.toString());
            co_await api->deleteResource(std::move(path));
        } catch (const ApiException &error) {
            failure = error;
        }
        if (!guard)
            co_return false;
        progress.close();
    }
    if (failure)
        showAppFlash(page, *failure);
    co_return !failure;
}
