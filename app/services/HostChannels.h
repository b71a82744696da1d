#pragma once
// The app's road to its host: the messenger as a provider, and method calls as
// Futures.
//
//   // start-up: container overrides with the engine's messenger
//   ProviderContainer container({binaryMessengerProvider.overrideWithValue(context->messenger)});
//   // tests: a real messenger with a fake host handler
//   auto messenger = engine::createMessenger();
//   engine::MethodChannel(messenger, protocol::kMediaChannel).setMethodCallHandler(...);
//
//   invokeHostMethod(messenger, protocol::kMediaChannel, protocol::media_method::storage)
//       .then([](const Result<engine::Value>& r) { ... });
#include <memory>
#include <string>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "engine/BinaryMessenger.h"
#include "engine/Value.h"
#include "protocol/Channels.h"

namespace bn {

// The messenger shared with the host; null until start-up overrides it (a
// call through a null messenger fails with an Io error).
extern const Provider<std::shared_ptr<engine::BinaryMessenger>> binaryMessengerProvider;

// The one way the app calls its host. Sends a method call and completes,
// later on the main thread, with the success value, Error::host(code,
// message) for a host error, Error::notImplemented(...) when the host does not
// implement the method, or an Io error when there is no messenger.
Future<engine::Value> invokeHostMethod(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                       const std::string& channel, const std::string& method,
                                       const engine::Value& arguments = {});

// invokeHostMethod, then `read` (engine::Value -> Result<T>) on a success
// value; a failed call completes with its error unchanged.
template <class T, class Read>
Future<T> invokeHostMethodAndRead(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& channel,
                                  const std::string& method, const engine::Value& arguments, Read read)
{
    Promise<T> promise;
    invokeHostMethod(messenger, channel, method, arguments).then([promise, read](const Result<engine::Value>& reply) {
        if (!reply)
            promise.complete(reply.error());
        else
            promise.complete(read(reply.value()));
    });
    return promise.future();
}

}  // namespace bn
