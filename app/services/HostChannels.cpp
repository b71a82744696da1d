#include "app/services/HostChannels.h"

#include "base/MainThread.h"
#include "engine/MethodChannel.h"

namespace bn {

const Provider<std::shared_ptr<engine::BinaryMessenger>> binaryMessengerProvider{
    "binaryMessenger", [](Ref&) { return std::shared_ptr<engine::BinaryMessenger>(); }};

Future<engine::Value> invokeHostMethod(const std::shared_ptr<engine::BinaryMessenger>& messenger,
                                       const std::string& channel, const std::string& method,
                                       const engine::Value& arguments)
{
    Promise<engine::Value> promise;
    if (!messenger) {
        const Error unconnected = Error::io(QStringLiteral("The host is not connected."));
        if (!postToMain([promise, unconnected] { promise.complete(unconnected); }))
            return Future<engine::Value>::ready(unconnected);
        return promise.future();
    }
    engine::MethodChannel(messenger, channel)
        .invokeMethod(method, arguments, [promise, method](const engine::MethodResult& result) {
            if (result.isSuccess())
                promise.complete(result.value());
            else if (result.isError())
                promise.complete(Error::host(QString::fromStdString(result.error().code),
                                             QString::fromStdString(result.error().message)));
            else
                promise.complete(Error::notImplemented(
                    QStringLiteral("No implementation found for method %1").arg(QString::fromStdString(method))));
        });
    return promise.future();
}

}  // namespace bn
