/*
 * Sends method calls to the host and turns each outcome into a value or an Error. invokeHostMethod
 * decodes through MethodChannel, while the detail helpers encode and handle replies on pool
 * threads; both rely on hostMethodResult for the same mapping of errors.
 */
#include "app/services/HostChannels.h"

#include <QThreadPool>

#include "base/MainThread.h"
#include "engine/MethodChannel.h"

namespace bn {

// The default is a null messenger, which invokeHostMethod answers with an Io error until an
// override supplies a real one.
const Provider<std::shared_ptr<engine::BinaryMessenger>> binaryMessengerProvider{
    "binaryMessenger", [](Ref&) { return std::shared_ptr<engine::BinaryMessenger>(); }};

Future<engine::Value> invokeHostMethod(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                       const std::string& channel, const std::string& method,
                                       const engine::Value& arguments)
{
    Promise<engine::Value> promise;
    if (!messenger) {
        const Error unconnected = Error::io(QStringLiteral("The host is not connected."));
        // Posted so that the caller gets its future before the failure arrives, as with a real
        // reply. If posting is refused, a completed future is returned so the caller is not left
        // waiting.
        if (!postToMain([promise, unconnected] { promise.complete(unconnected); }))
            return Future<engine::Value>::ready(unconnected);
        return promise.future();
    }
    engine::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments, [promise, method](const engine::MethodResult& result) {
            promise.complete(hostMethodResult(result, method));
        });
    return promise.future();
}

Result<engine::Value> hostMethodResult(const engine::MethodResult& result, const std::string& method)
{
    if (result.isSuccess())
        return result.value();
    if (result.isError())
        return Error::host(QString::fromStdString(result.error().code), QString::fromStdString(result.error().message));
    // Reached when the result is neither a success nor an error.
    return Error::notImplemented(
        QStringLiteral("No implementation found for method %1").arg(QString::fromStdString(method)));
}

namespace host_channels_detail {

void runOnPool(std::function<void()> job) { QThreadPool::globalInstance()->start(std::move(job)); }

// The messenger must not be null: it is used here without the check that invokeHostMethod makes.
void sendOffMain(const std::shared_ptr<engine::BinaryMessenger>& messenger, const std::string& channel,
                 std::function<engine::Bytes()> encode, std::function<void(engine::Bytes)> onReply)
{
    // encode() runs inside this job, so it and onReply may use only what they own or what is safe
    // to use on another thread. The lambdas are mutable so that onReply can be moved along to the
    // last job.
    runOnPool([messenger, channel, encode = std::move(encode), onReply = std::move(onReply)]() mutable {
        messenger->sendTakingReply(channel, encode(), [onReply = std::move(onReply)](engine::Bytes reply) mutable {
            // On the main thread: the bytes only change hands here.
            runOnPool(
                [onReply = std::move(onReply), reply = std::move(reply)]() mutable { onReply(std::move(reply)); });
        });
    });
}

Result<engine::Value> decodedResult(const engine::Bytes& reply, const std::string& method)
{
    return hostMethodResult(engine::decodeEnvelope(reply), method);
}

std::optional<Error> replyFailure(const engine::Bytes& reply, const std::string& method)
{
    const std::optional<engine::MethodResult> failed = engine::failedEnvelope(reply);
    if (!failed)
        return std::nullopt;
    // Taking error() relies on failedEnvelope giving a result only for a reply that is not a
    // success.
    return hostMethodResult(*failed, method).error();
}

}  // namespace host_channels_detail

}  // namespace bn
