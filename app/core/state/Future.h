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
//   // In a controller: the continuation runs only while the controller lives.
//   askName().then(aliveToken(), [this](const Result<QString>& name) { show(name); });
//
// then() runs the callback at once when the future is already complete, else
// on the call stack of Promise::complete(). Several callbacks may be added;
// they run in the order added. A promise completes at most once (later
// completions are ignored); a promise dropped without completing leaves its
// future pending forever, so every code path must complete it. When the
// steps of a run may be dropped half-way (an owner that died), PromiseGuard
// completes the run's promise with a fallback as its last step goes.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/state/Lifetime.h"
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
    // Runs `callback` only while `owner` is alive; a callback whose owner has
    // gone is dropped unrun, and what it holds is released with the result.
    void then(AliveToken owner, Callback callback) const
    {
        then([owner = std::move(owner), callback = std::move(callback)](const Result<T>& result) {
            if (owner.alive())
                callback(result);
        });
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

// A promise shared by the steps of one run that completes with `fallback`
// when its last copy goes before anything completed it: a run whose
// continuation was dropped (its owner died, see then(AliveToken, ...)) still
// answers its caller, on the call stack that dropped it. Main thread only:
// no copy may be held by work on another thread, where the last one could go.
template <class T>
class PromiseGuard {
public:
    explicit PromiseGuard(Result<T> fallback) : guard_(std::make_shared<Guard>(std::move(fallback))) {}

    Future<T> future() const { return guard_->promise.future(); }
    bool complete(Result<T> result) const { return guard_->promise.complete(std::move(result)); }

private:
    struct Guard {
        explicit Guard(Result<T> fallback) : fallback(std::move(fallback)) {}
        ~Guard() { promise.complete(std::move(fallback)); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        Promise<T> promise;
        Result<T> fallback;
    };
    std::shared_ptr<Guard> guard_;
};

}  // namespace bn
