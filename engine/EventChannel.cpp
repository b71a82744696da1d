// Calls ("listen", "cancel") travel on the channel's name, to the streaming
// side's handler; events travel the other way on eventsChannelName(name), where
// the listening side has its handler. Keeping the two apart lets both sides
// share one messenger.
#include "engine/EventChannel.h"
#include "base/Logging.h"

#include <QtGlobal>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>

namespace engine {

std::string eventsChannelName(const std::string& channel) { return channel + "#events"; }

namespace {

// ---- Streaming side -------------------------------------------------------

struct SinkState {
    std::atomic<bool> active{true};
    std::weak_ptr<BinaryMessenger> messenger;
    std::string eventsChannel;
};

// Sends events while its stream is active; after cancel or end of stream every
// call is dropped. Safe to call from any thread.
class ChannelSink final : public EventSink {
public:
    explicit ChannelSink(std::shared_ptr<SinkState> state) : state_(std::move(state)) {}

    void success(const Value& event) override
    {
        if (state_->active.load())
            post(encodeSuccessEnvelope(event));
    }

    void error(const std::string& code, const std::string& message, const Value& details) override
    {
        if (state_->active.load())
            post(encodeErrorEnvelope(MethodError{code, message, details}));
    }

    void endOfStream() override
    {
        if (state_->active.exchange(false))
            post({});
    }

private:
    void post(Bytes message)
    {
        if (auto messenger = state_->messenger.lock())
            messenger->send(state_->eventsChannel, std::move(message), {});
    }

    std::shared_ptr<SinkState> state_;
};

// Owned by the channel's message handler: replacing or clearing the handler
// ends the active stream.
struct StreamState {
    std::shared_ptr<StreamHandler> handler;
    std::weak_ptr<BinaryMessenger> messenger;
    std::string name;
    std::shared_ptr<SinkState> current;  // main thread only

    ~StreamState()
    {
        if (current)
            current->active = false;
    }

    // Ends the active stream, if any; returns whether there was one.
    bool stopCurrent()
    {
        auto sink = std::move(current);
        return sink && sink->active.exchange(false);
    }

    template <typename F>
    std::optional<MethodError> guarded(const char* what, F&& f)
    {
        try {
            return f();
        } catch (const std::exception& e) {
            qCWarning(bn::lcEngine, "%s on event channel '%s' threw: %s", what, name.c_str(), e.what());
            return MethodError{"exception", e.what(), {}};
        } catch (...) {
            qCWarning(bn::lcEngine, "%s on event channel '%s' threw", what, name.c_str());
            return MethodError{"exception", "Unknown exception", {}};
        }
    }

    void onMessage(const Bytes& message, const ReplyPtr& reply)
    {
        auto decoded = decodeMethodCall(message);
        if (auto* error = std::get_if<DecodeError>(&decoded)) {
            reply->send(encodeErrorEnvelope(MethodError{"decode", "Malformed method call: " + error->message, {}}));
            return;
        }
        const auto& call = std::get<MethodCall>(decoded);
        if (call.method == "listen") {
            // One listener at a time: a new listen replaces the old stream.
            if (stopCurrent())
                guarded("onCancel", [&] { return handler->onCancel(Value()); });
            auto sink = std::make_shared<SinkState>();
            sink->messenger = messenger;
            sink->eventsChannel = eventsChannelName(name);
            current = sink;
            auto refused = guarded(
                "onListen", [&] { return handler->onListen(call.arguments, std::make_shared<ChannelSink>(sink)); });
            if (refused) {
                sink->active = false;
                if (current == sink)
                    current.reset();
                reply->send(encodeErrorEnvelope(*refused));
            } else {
                reply->send(encodeSuccessEnvelope(Value()));
            }
        } else if (call.method == "cancel") {
            if (!stopCurrent()) {
                reply->send(encodeErrorEnvelope(MethodError{"error", "No active stream to cancel", {}}));
                return;
            }
            auto refused = guarded("onCancel", [&] { return handler->onCancel(call.arguments); });
            reply->send(refused ? encodeErrorEnvelope(*refused) : encodeSuccessEnvelope(Value()));
        } else {
            reply->send({});
        }
    }
};

// ---- Listening side -------------------------------------------------------

struct ListenerState {
    EventCallbacks callbacks;
    Value arguments;
    std::weak_ptr<BinaryMessenger> messenger;
    const BinaryMessenger* messengerKey = nullptr;
    std::string name;
    bool active = true;  // main thread only
};

// The current listener of each channel, so a replaced subscription neither
// clears the new listener's handler nor cancels its stream.
class ListenerRegistry {
public:
    static ListenerRegistry& instance()
    {
        static ListenerRegistry registry;
        return registry;
    }

    // Makes `state` the channel's listener; returns the one it replaces.
    std::shared_ptr<ListenerState> replace(const std::shared_ptr<ListenerState>& state)
    {
        std::lock_guard lock(mutex_);
        auto& slot = current_[{state->messengerKey, state->name}];
        auto previous = slot.lock();
        slot = state;
        return previous;
    }

    // Removes `state` if it is still the channel's listener.
    bool release(const ListenerState& state)
    {
        std::lock_guard lock(mutex_);
        auto it = current_.find({state.messengerKey, state.name});
        if (it == current_.end())
            return false;
        auto holder = it->second.lock();
        if (holder && holder.get() != &state)
            return false;
        current_.erase(it);
        return holder != nullptr;
    }

private:
    std::mutex mutex_;
    std::map<std::pair<const BinaryMessenger*, std::string>, std::weak_ptr<ListenerState>> current_;
};

// Ends the subscription on this side; returns whether it was still the
// channel's listener (and its events handler was cleared).
bool finishListening(ListenerState& state)
{
    state.active = false;
    if (!ListenerRegistry::instance().release(state))
        return false;
    if (auto messenger = state.messenger.lock())
        messenger->setMessageHandler(eventsChannelName(state.name), {});
    return true;
}

void onEventMessage(const std::shared_ptr<ListenerState>& state, const Bytes& message)
{
    if (!state->active)
        return;
    if (message.empty()) {
        finishListening(*state);
        if (state->callbacks.onDone)
            state->callbacks.onDone();
        return;
    }
    MethodResult event = decodeEnvelope(message);
    if (event.isSuccess()) {
        if (state->callbacks.onEvent)
            state->callbacks.onEvent(event.value());
    } else if (event.isError()) {
        if (state->callbacks.onError)
            state->callbacks.onError(event.error());
    }
}

void onListenReply(const std::shared_ptr<ListenerState>& state, const Bytes& reply)
{
    MethodResult result = decodeEnvelope(reply);
    if (result.isSuccess() || !state->active)
        return;
    finishListening(*state);
    if (!state->callbacks.onError)
        return;
    if (result.isError())
        state->callbacks.onError(result.error());
    else
        state->callbacks.onError(MethodError{"notImplemented", "No stream handler on channel " + state->name, {}});
}

class ChannelSubscription final : public EventSubscription {
public:
    explicit ChannelSubscription(std::shared_ptr<ListenerState> state) : state_(std::move(state)) {}
    ~ChannelSubscription() override { cancel(); }

    void cancel() override
    {
        if (!state_->active)
            return;
        if (!finishListening(*state_))
            return;
        if (auto messenger = state_->messenger.lock())
            messenger->send(state_->name, encodeMethodCall(MethodCall{"cancel", state_->arguments}), {});
    }

private:
    std::shared_ptr<ListenerState> state_;
};

}  // namespace

EventChannel::EventChannel(std::shared_ptr<BinaryMessenger> messenger, std::string name)
    : messenger_(std::move(messenger)),
      name_(std::move(name))
{}

void EventChannel::setStreamHandler(std::shared_ptr<StreamHandler> handler) const
{
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    auto state = std::make_shared<StreamState>();
    state->handler = std::move(handler);
    state->messenger = messenger_;
    state->name = name_;
    messenger_->setMessageHandler(name_,
                                  [state](const Bytes& message, ReplyPtr reply) { state->onMessage(message, reply); });
}

std::unique_ptr<EventSubscription> EventChannel::listen(const Value& arguments, EventCallbacks callbacks) const
{
    auto state = std::make_shared<ListenerState>();
    state->callbacks = std::move(callbacks);
    state->arguments = arguments;
    state->messenger = messenger_;
    state->messengerKey = messenger_.get();
    state->name = name_;
    if (auto previous = ListenerRegistry::instance().replace(state))
        previous->active = false;
    // The events handler is in place before the listen call leaves, so events
    // sent from onListen are not missed.
    messenger_->setMessageHandler(eventsChannelName(name_),
                                  [state](const Bytes& message, ReplyPtr) { onEventMessage(state, message); });
    messenger_->send(name_, encodeMethodCall(MethodCall{"listen", arguments}),
                     [state](const Bytes& reply) { onListenReply(state, reply); });
    return std::make_unique<ChannelSubscription>(state);
}

}  // namespace engine
