#pragma once
// Notifier<S>: base class of controllers. A controller owns one immutable
// state record and publishes a new record for every change; screens watch it
// and call its operations.
//
//   struct CounterState { int count = 0; };
//   class Counter : public Notifier<CounterState> {
//   public:
//       Counter() : Notifier(std::make_shared<const CounterState>()) {}
//       void increment() { setState(CounterState{state()->count + 1}); }
//   };
//
// A notifier lives inside a ProviderContainer through a NotifierProvider; the
// container disposes it when its provider is rebuilt or the container ends.
// After dispose() (or destruction) aliveToken() reads false and publish() is
// ignored: continuations of asynchronous work check the token before they
// touch the controller.
#include <memory>
#include <utility>

#include "app/core/state/Lifetime.h"
#include "app/core/state/Subscription.h"

namespace bn {

template <class S>
class Notifier {
public:
    using State = S;
    using StatePtr = std::shared_ptr<const S>;

    virtual ~Notifier() = default;
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    const StatePtr& state() const { return state_; }
    // Called with every newly published record (not with the current one).
    Subscription listen(std::function<void(const StatePtr&)> callback) { return listeners_.add(std::move(callback)); }

    AliveToken aliveToken() const { return alive_.token(); }
    bool isAlive() const { return alive_.alive(); }

    // Ends the notifier: no more publishing, late continuations see it dead.
    // Called by the container; idempotent.
    void dispose()
    {
        if (!alive_.alive())
            return;
        alive_.kill();
        onDispose();
    }

protected:
    explicit Notifier(StatePtr initial) : state_(std::move(initial)) {}

    // Makes `next` the state and tells the listeners; ignored once disposed.
    void publish(StatePtr next)
    {
        if (!alive_.alive() || !next)
            return;
        state_ = std::move(next);
        listeners_.notify(state_);
    }
    void setState(S next) { publish(std::make_shared<const S>(std::move(next))); }

    // Release resources; called once by dispose(). Must not read providers:
    // at the container's end they are already gone.
    virtual void onDispose() {}

private:
    StatePtr state_;
    ListenerList<StatePtr> listeners_;
    AliveFlag alive_;
};

}  // namespace bn
