/*
 * Carries method calls and their results over one named channel as encoded bytes. The calling side
 * encodes the name and arguments and decodes the reply before its callback sees it. The handling
 * side decodes the call, passes it on with a reply object and encodes whichever answer is given.
 * Malformed calls and exceptions from the handler are answered with error envelopes.
 */
#include "engine/MethodChannel.h"
#include "base/Logging.h"

#include <QtGlobal>
#include <exception>

namespace engine {

void MethodReply::success(const Value& value) { reply_->send(encodeSuccessEnvelope(value)); }

void MethodReply::successEncoded(Bytes encodedResult)
{
    reply_->send(encodedSuccessEnvelope(std::move(encodedResult)));
}

// Sent as is, so the bytes must already include the leading tag, unlike those given to
// successEncoded(); empty bytes read as not implemented.
void MethodReply::sendEnvelope(Bytes envelope) { reply_->send(std::move(envelope)); }

void MethodReply::error(const std::string& code, const std::string& message, const Value& details)
{
    // The observer runs on each error() call, even if an earlier answer has already won and this
    // one will be ignored.
    if (errorObserver_)
        errorObserver_(code, message);
    reply_->send(encodeErrorEnvelope(MethodError{code, message, details}));
}

void MethodReply::notImplemented() { reply_->send({}); }

MethodChannel::MethodChannel(std::shared_ptr<BinaryMessenger> messenger, std::string name)
    : messenger_(std::move(messenger)),
      name_(std::move(name))
{}

void MethodChannel::invokeMethod(const std::string& method, const Value& arguments, MethodResultCallback callback) const
{
    // Left empty when there is no callback, so the messenger skips the reply and nothing is
    // decoded.
    ReplyCallback onReply;
    if (callback) {
        onReply = [callback = std::move(callback)](const Bytes& reply) { callback(decodeEnvelope(reply)); };
    }
    messenger_->send(name_, encodeMethodCall(MethodCall{method, arguments}), std::move(onReply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    // The closure owns the handler and a copy of the name rather than capturing this, so it keeps
    // working after the MethodChannel is destroyed.
    messenger_->setMessageHandler(
        name_, [handler = std::move(handler), name = name_](const Bytes& message, ReplyPtr reply) {
            auto decoded = decodeMethodCall(message);
            if (auto* error = std::get_if<DecodeError>(&decoded)) {
                reply->send(encodeErrorEnvelope(MethodError{"decode", "Malformed method call: " + error->message, {}}));
                return;
            }
            const auto& call = std::get<MethodCall>(decoded);
            // A throwing handler answers with an error (unless it already replied)
            // instead of letting the exception reach the event loop.
            try {
                // The reply is copied, not moved, because the catch blocks still need it. If the
                // handler kept its copy and then threw, the exception answer goes first and a
                // later one is ignored.
                handler(call, MethodReply(reply));
            } catch (const std::exception& e) {
                qCWarning(bn::lcEngine, "method '%s' on channel '%s' threw: %s", call.method.c_str(), name.c_str(),
                          e.what());
                reply->send(encodeErrorEnvelope(MethodError{"exception", e.what(), {}}));
            } catch (...) {
                qCWarning(bn::lcEngine, "method '%s' on channel '%s' threw", call.method.c_str(), name.c_str());
                reply->send(encodeErrorEnvelope(MethodError{"exception", "Unknown exception", {}}));
            }
        });
}

}  // namespace engine
