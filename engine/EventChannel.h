#pragma once
// Event channels: the listening side sends "listen"/"cancel" method calls on
// the channel; the streaming side sends events as success envelopes, errors as
// error envelopes and end of stream as an empty message.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"

namespace engine {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void success(const Value& event) = 0;
    virtual void error(const std::string& code, const std::string& message, const Value& details = {}) = 0;
    virtual void endOfStream() = 0;
};

class StreamHandler {
public:
    virtual ~StreamHandler() = default;
    // Returns an error to refuse the listen.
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
    // Listening side.
    std::unique_ptr<EventSubscription> listen(const Value& arguments, EventCallbacks callbacks) const;

private:
    std::shared_ptr<BinaryMessenger> messenger_;
    std::string name_;
};

}  // namespace engine
