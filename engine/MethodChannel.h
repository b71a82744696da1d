#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"

namespace engine {

// Given to a call handler; reply exactly once (later replies are ignored;
// dropping it unreplied answers not implemented).
class MethodReply {
public:
    explicit MethodReply(ReplyPtr reply) : reply_(std::move(reply)) {}
    void success(const Value& value = {});
    void error(const std::string& code, const std::string& message, const Value& details = {});
    void notImplemented();

private:
    ReplyPtr reply_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodReply reply)>;
using MethodResultCallback = std::function<void(const MethodResult& result)>;

class MethodChannel {
public:
    MethodChannel(std::shared_ptr<BinaryMessenger> messenger, std::string name);
    const std::string& name() const { return name_; }
    // The callback runs later on the main thread.
    void invokeMethod(const std::string& method, const Value& arguments,
                      MethodResultCallback callback) const;
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    std::shared_ptr<BinaryMessenger> messenger_;
    std::string name_;
};

}  // namespace engine
