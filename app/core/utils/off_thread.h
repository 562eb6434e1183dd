#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

// Runs `work` on the shared thread pool and gives its result as a future, which a coroutine
// awaits (QCoroFuture) and resumes on its own thread. `work` touches no widget and nothing the
// interface thread may change meanwhile: it gets what it reads by value. An exception it throws
// is rethrown where the result is read.
//
//     QFuture<QList<Invoice>> reading = offThread([reply = std::move(reply)] { return read(reply); });
//     const QList<Invoice> invoices = co_await reading;
//     if (!guard)
//         co_return;
template<typename Work>
QFuture<std::invoke_result_t<Work &>> offThread(Work work)
{
    using Result = std::invoke_result_t<Work &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
            } else {
                promise->addResult(work());
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
