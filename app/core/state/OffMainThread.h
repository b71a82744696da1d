#pragma once
// Runs blocking work (a file read, a write with fsync, a lock wait) on a pool
// thread and completes the returned future on the main thread.
//
//   offMainThread<LocalData>([path] { return readLocalStateFile(path); })
//       .then([](const Result<LocalData>& data) { ... });   // main thread
//
// `work` must not touch objects that live on the main thread. Without an
// application object the future stays pending.
#include <QThreadPool>
#include <functional>
#include <memory>

#include "app/core/state/Future.h"
#include "base/MainThread.h"

namespace bn {

template <class T>
Future<T> offMainThread(std::function<Result<T>()> work)
{
    Promise<T> promise;
    QThreadPool::globalInstance()->start([work = std::move(work), promise]() {
        auto result = std::make_shared<Result<T>>(work());
        postToMain([promise, result] { promise.complete(std::move(*result)); });
    });
    return promise.future();
}

// Drops `held` on a pool thread after the main thread's current turn, when
// what still referred to it there (the previous state, its watchers) is gone:
// for large records whose freeing would stall the window.
template <class T>
void releaseOffMain(std::shared_ptr<T> held)
{
    if (!held)
        return;
    postToMain(
        [held = std::move(held)]() mutable { QThreadPool::globalInstance()->start([last = std::move(held)] {}); });
}

}  // namespace bn
