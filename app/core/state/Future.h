#pragma once
// Future<T> / Promise<T>: the result of an asynchronous operation, delivered
// once as a Result<T> on the main thread. No threads, no blocking waits.
//
//   Future<QString> askName() {
//       Promise<QString> promise;
//       channel.invoke(..., [promise](const Reply& r) mutable { promise.complete(toResult(r)); });
//       return promise.future();
//   }
//   askName().then([](const Result<QString>& name) { ... });
//
//   Future<void> f = Future<void>::ready(ok());  // an already completed future
//
// then() runs the callback at once when the future is already complete, else
// on the call stack of Promise::complete(). Several callbacks may be added;
// they run in the order added. A promise completes at most once (later
// completions are ignored); a promise dropped without completing leaves its
// future pending forever, so every code path must complete it.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/utils/Result.h"

namespace bn {

namespace detail {
template <class T>
struct FutureState {
    std::optional<Result<T>> result;
    std::vector<std::function<void(const Result<T>&)>> callbacks;
};
}  // namespace detail

template <class T>
class Promise;

template <class T>
class Future {
public:
    using Callback = std::function<void(const Result<T>&)>;

    static Future ready(Result<T> result)
    {
        Future future;
        future.state_->result.emplace(std::move(result));
        return future;
    }

    bool isReady() const { return state_->result.has_value(); }
    // The result once ready, else nullptr.
    const Result<T>* result() const { return state_->result ? &*state_->result : nullptr; }

    void then(Callback callback) const
    {
        if (state_->result) {
            const Result<T> result = *state_->result;
            callback(result);
            return;
        }
        state_->callbacks.push_back(std::move(callback));
    }

private:
    friend class Promise<T>;
    Future() : state_(std::make_shared<detail::FutureState<T>>()) {}
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::FutureState<T>> state_;
};

template <class T>
class Promise {
public:
    Promise() : state_(std::make_shared<detail::FutureState<T>>()) {}

    Future<T> future() const { return Future<T>(state_); }
    bool isCompleted() const { return state_->result.has_value(); }

    // Stores the result and runs the waiting callbacks; false when already completed.
    bool complete(Result<T> result) const
    {
        if (state_->result)
            return false;
        state_->result.emplace(std::move(result));
        auto callbacks = std::move(state_->callbacks);
        state_->callbacks.clear();
        const Result<T> stored = *state_->result;
        for (auto& callback : callbacks)
            callback(stored);
        return true;
    }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

}  // namespace bn
