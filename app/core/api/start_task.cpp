/*
 * Wraps each started task in a coroutine that catches whatever it throws and logs it.
 */
#include "core/api/start_task.h"

#include "core/api/app_log.h"

namespace {

QCoro::Task<> runLogged(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qCWarning(lcTask).noquote() << what << "failed:" << failureKind(std::current_exception());
    }
}

} // namespace

void startTask(QCoro::Task<> task, const char *what)
{
    runLogged(std::move(task), what);
}
