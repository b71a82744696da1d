#pragma once
// Subscription: an RAII handle of one listener; destroying or cancelling it
// removes the listener. ListenerList<V>: the listeners of a value.
//
//   ListenerList<int> changes;
//   Subscription sub = changes.add([](int v) { qDebug() << v; });
//   changes.notify(1);  // prints 1
//   sub.cancel();       // or let `sub` go out of scope
//
// Keep a Subscription as a member of the object whose callback it runs, so it
// ends before that object does. A subscription may outlive its list; cancelling
// it is then a no-op. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace bn {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel()
    {
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }
    bool active() const { return static_cast<bool>(cancel_); }

private:
    std::function<void()> cancel_;
};

// Listeners are called synchronously in the order they were added. A listener
// may add or cancel listeners or notify again while being called: a nested
// notify delivers the newer value to everyone, and the older round then stops,
// so no listener ends up with a stale value.
template <class V>
class ListenerList {
public:
    using Callback = std::function<void(const V&)>;

    Subscription add(Callback callback)
    {
        const auto id = state_->nextId++;
        state_->entries.emplace(id, std::make_shared<Entry>(Entry{std::move(callback), true}));
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            auto state = weak.lock();
            if (!state)
                return;
            auto it = state->entries.find(id);
            if (it == state->entries.end())
                return;
            it->second->active = false;
            state->entries.erase(it);
            if (state->entries.empty() && state->onEmpty)
                state->onEmpty();
        });
    }

    void notify(V value)
    {
        auto state = state_;  // stays valid even if the list is destroyed by a listener
        const auto round = ++state->round;
        std::vector<std::shared_ptr<Entry>> entries;
        entries.reserve(state->entries.size());
        for (const auto& [id, entry] : state->entries)
            entries.push_back(entry);
        for (const auto& entry : entries) {
            if (state->round != round)
                return;  // a newer value was delivered meanwhile
            if (entry->active)
                entry->callback(value);
        }
    }

    std::size_t size() const { return state_->entries.size(); }
    // Called when the last listener has been removed.
    void setOnEmpty(std::function<void()> onEmpty) { state_->onEmpty = std::move(onEmpty); }

private:
    struct Entry {
        Callback callback;
        bool active;
    };
    struct State {
        std::map<std::uint64_t, std::shared_ptr<Entry>> entries;
        std::uint64_t nextId = 0;
        std::uint64_t round = 0;
        std::function<void()> onEmpty;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace bn
