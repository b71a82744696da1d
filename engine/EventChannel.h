#pragma once
// Event channels: the listening side sends "listen"/"cancel" method calls on
// the channel; the streaming side sends events as success envelopes, errors as
// error envelopes and end of stream as an empty message, on
// eventsChannelName(channel), where the listening side has its handler (so
// both sides can share one messenger). One listener per channel at a time: a
// new listen replaces the previous one (its stream is cancelled first).
// A listen refused by the stream handler reaches onError with its error; a
// listen with no stream handler reaches onError with code "notImplemented".
// Callbacks run on the main thread; after cancel or end of stream no callback
// runs and sink calls are dropped.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"

namespace engine {

// The channel on which a channel's events travel.
std::string eventsChannelName(const std::string& channel);

class EventSink {
public:
    // Safe from any thread; dropped once the stream was cancelled or ended.
    virtual ~EventSink() = default;
    virtual void success(const Value& event) = 0;
    virtual void error(const std::string& code, const std::string& message, const Value& details = {}) = 0;
    virtual void endOfStream() = 0;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // Returns an error to refuse the listen. A new listen while a stream is
    // active calls onCancel (with null arguments) first.
    virtual std::optional<MethodError> onListen(const Value& arguments, std::shared_ptr<EventSink> events) = 0;
    virtual std::optional<MethodError> onCancel(const Value& arguments) = 0;
};

// Listener side handle: destroying or cancelling it ends the subscription.
class EventSubscription {
public:
    virtual ~EventSubscription() = default;
    virtual void cancel() = 0;
};

struct EventCallbacks {
    std::function<void(const Value&)> onEvent;
    std::function<void(const MethodError&)> onError;
    std::function<void()> onDone;
};

class EventChannel {
public:
    EventChannel(std::shared_ptr<BinaryMessenger> messenger, std::string name);
    const std::string& name() const { return name_; }
    // Streaming side. The handler is held strongly until cleared.
    void setStreamHandler(std::shared_ptr<StreamHandler> handler) const;
    // Listening side (main thread). Destroying the subscription cancels it.
    std::unique_ptr<EventSubscription> listen(const Value& arguments, EventCallbacks callbacks) const;

private:
    std::shared_ptr<BinaryMessenger> messenger_;
    std::string name_;
};

}  // namespace engine
