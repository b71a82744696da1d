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
#include <functional>
#include <memory>
#include <string>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "base/FreeMemory.h"
#include "base/MainThread.h"
#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"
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

// The outcome of a method call as invokeHostMethod completes with it.
Result<engine::Value> hostMethodResult(const engine::MethodResult& result, const std::string& method);

// invokeHostMethod for calls whose arguments or reply are large (a library
// scan document): `arguments` is called, and the call encoded and sent, on a
// pool thread; the reply is decoded and given to `read` on a pool thread;
// the future completes with its outcome on the main thread. The UI thread
// only hands the reply's bytes over.
template <class T>
Future<T> invokeHostMethodOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& channel,
                                  const std::string& method, std::function<engine::Value()> arguments,
                                  std::function<Result<T>(Result<engine::Value>)> read);

// invokeHostMethodOffMain for a reply too large to decode as a value (a
// library of 100,000 entries): once the reply's bytes are checked to be a
// well-formed success, `read` takes its value piece by piece from a decoder
// on a pool thread; a failed call completes with the error invokeHostMethod
// gives, without calling `read`. The memory freed meanwhile is given back
// (base/FreeMemory) before the future completes.
template <class T>
Future<T> invokeHostMethodReadingBytes(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                       const std::string& channel, const std::string& method,
                                       std::function<engine::Value()> arguments,
                                       std::function<Result<T>(engine::Decoder&)> read);

// invokeHostMethodOffMain with the call written straight to bytes by
// `encodedCall` (what engine::encodeMethodCall gives for it), on a pool
// thread: for calls of thousands of records that need no value tree.
template <class T>
Future<T> invokeEncodedHostMethodOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                         const std::string& channel, const std::string& method,
                                         std::function<engine::Bytes()> encodedCall,
                                         std::function<Result<T>(Result<engine::Value>)> read);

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

namespace host_channels_detail {
// Runs `job` on a pool thread.
void runOnPool(std::function<void()> job);
// Sends the encoded call from any thread; `onReply` gets the reply's bytes on a pool thread.
void sendOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& channel,
                 std::function<engine::Bytes()> encode, std::function<void(engine::Bytes)> onReply);
Result<engine::Value> decodedResult(const engine::Bytes& reply, const std::string& method);
// nullopt for a well-formed success reply, else the call's error.
std::optional<Error> replyFailure(const engine::Bytes& reply, const std::string& method);
}  // namespace host_channels_detail

namespace host_channels_detail {
// A callable that any thread may call once: it completes `promise` on the main thread.
template <class T>
auto onMainThread(Promise<T> promise)
{
    return [promise](Result<T> result) {
        auto shared = std::make_shared<Result<T>>(std::move(result));
        postToMain([promise, shared] { promise.complete(std::move(*shared)); });
    };
}

// The call `method` with `arguments()`, encoded.
inline std::function<engine::Bytes()> encodedCall(const std::string& method, std::function<engine::Value()> arguments)
{
    return [method, arguments = std::move(arguments)] {
        return engine::encodeMethodCall(engine::MethodCall{method, arguments()});
    };
}
}  // namespace host_channels_detail

template <class T>
Future<T> invokeEncodedHostMethodOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                         const std::string& channel, const std::string& method,
                                         std::function<engine::Bytes()> encodedCall,
                                         std::function<Result<T>(Result<engine::Value>)> read)
{
    namespace detail = host_channels_detail;
    Promise<T> promise;
    auto finish = detail::onMainThread(promise);
    if (!messenger) {
        finish(read(Error::io(QStringLiteral("The host is not connected."))));
        return promise.future();
    }
    detail::sendOffMain(messenger, channel, std::move(encodedCall),
                        [method, read = std::move(read), finish](engine::Bytes reply) mutable {
                            finish(read(detail::decodedResult(reply, method)));
                        });
    return promise.future();
}

template <class T>
Future<T> invokeHostMethodOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& channel,
                                  const std::string& method, std::function<engine::Value()> arguments,
                                  std::function<Result<T>(Result<engine::Value>)> read)
{
    return invokeEncodedHostMethodOffMain<T>(
        messenger, channel, method, host_channels_detail::encodedCall(method, std::move(arguments)), std::move(read));
}

template <class T>
Future<T> invokeHostMethodReadingBytes(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                       const std::string& channel, const std::string& method,
                                       std::function<engine::Value()> arguments,
                                       std::function<Result<T>(engine::Decoder&)> read)
{
    namespace detail = host_channels_detail;
    Promise<T> promise;
    auto finish = detail::onMainThread(promise);
    if (!messenger) {
        finish(Error::io(QStringLiteral("The host is not connected.")));
        return promise.future();
    }
    detail::sendOffMain(messenger, channel, detail::encodedCall(method, std::move(arguments)),
                        [method, read = std::move(read), finish](engine::Bytes reply) mutable {
                            if (std::optional<Error> failure = detail::replyFailure(reply, method)) {
                                finish(std::move(*failure));
                                return;
                            }
                            engine::Decoder decoder(reply, 1);
                            Result<T> result = read(decoder);
                            // The reply's bytes are gone before the records are handed over.
                            engine::Bytes().swap(reply);
                            // What the host and this reading freed goes back to the system
                            // here, before the UI thread gets busy with the records: a trim
                            // that runs while it draws them stalls it for tens of ms.
                            releaseFreeMemory();
                            finish(std::move(result));
                        });
    return promise.future();
}

}  // namespace bn
