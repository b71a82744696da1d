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
    // Success with a result already encoded (see encodedSuccessEnvelope).
    void successEncoded(Bytes encodedResult);
    // A whole reply envelope already made (encodedSuccessEnvelope, on any thread).
    void sendEnvelope(Bytes envelope);
    void error(const std::string& code, const std::string& message, const Value& details = {});
    void notImplemented();
    // Called with the code and message of an error reply before it is sent
    // (the host logs its failures this way). Copies of the reply share it.
    using ErrorObserver = std::function<void(const std::string& code, const std::string& message)>;
    void observeErrors(ErrorObserver observer) { errorObserver_ = std::move(observer); }

private:
    ReplyPtr reply_;
    ErrorObserver errorObserver_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodReply reply)>;
using MethodResultCallback = std::function<void(const MethodResult& result)>;

class MethodChannel {
public:
    MethodChannel(std::shared_ptr<BinaryMessenger> messenger, std::string name);
    const std::string& name() const { return name_; }
    // The callback (may be empty) runs later on the main thread with the
    // result: success, error (a malformed reply is error "decode") or not
    // implemented (no handler, or the handler did not answer).
    void invokeMethod(const std::string& method, const Value& arguments, MethodResultCallback callback) const;
    // Handles calls on the main thread; an empty handler clears it. A message
    // that is not a method call is answered with error "decode"; a handler
    // that throws is answered with error "exception" (unless it had replied).
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    std::shared_ptr<BinaryMessenger> messenger_;
    std::string name_;
};

}  // namespace engine
