#pragma once
// forEachInOrder: runs asynchronous steps one after another; the first
// failure ends the loop with that failure. Steps that complete at once run
// in a plain loop, so a long run of cache hits never deepens the stack.
//
//   forEachInOrder(items.size(), [&](std::size_t i) { return measure(items[i]); })
//       .then([](const Result<void>& r) { ... });
#include <cstddef>
#include <functional>
#include <memory>

#include "app/core/state/Future.h"

namespace bn {

inline Future<void> forEachInOrder(std::size_t count, std::function<Future<void>(std::size_t)> step)
{
    struct Loop {
        std::size_t next = 0;
        std::size_t count = 0;
        std::function<Future<void>(std::size_t)> step;
        Promise<void> promise;
    };
    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->step = std::move(step);
    // Held strongly only by a pending step's callback (and here at the start).
    auto run = std::make_shared<std::function<void()>>();
    *run = [weakRun = std::weak_ptr<std::function<void()>>(run), loop] {
        while (loop->next < loop->count) {
            const Future<void> step = loop->step(loop->next);
            if (const Result<void>* done = step.result()) {
                if (!done->ok()) {
                    loop->promise.complete(done->error());
                    return;
                }
                ++loop->next;
                continue;
            }
            step.then([strongRun = weakRun.lock(), loop](const Result<void>& done) {
                if (!done.ok()) {
                    loop->promise.complete(done.error());
                    return;
                }
                ++loop->next;
                (*strongRun)();
            });
            return;
        }
        loop->step = nullptr;
        loop->promise.complete(ok());
    };
    (*run)();
    return loop->promise.future();
}

}  // namespace bn
