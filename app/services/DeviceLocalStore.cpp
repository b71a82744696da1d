/*
 * Gets the path from the host first, then passes it to the state file functions. read(), write()
 * and update() each chain on file() and complete their own promise; a path error is passed on
 * unchanged and the state file is left untouched.
 */
#include "app/services/DeviceLocalStore.h"

#include "app/services/HostChannels.h"
#include "app/services/LocalStateFile.h"
#include "protocol/MediaMethods.h"

namespace bn {

DeviceLocalStore::DeviceLocalStore(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{}

Future<QString> DeviceLocalStore::file() const
{
    Promise<QString> promise;
    invokeHostMethod(messenger_, protocol::kMediaChannel, protocol::media_method::localStatePath)
        .then([promise](const Result<engine::Value>& reply) {
            if (!reply) {
                promise.complete(reply.error());
                return;
            }
            // Tested before the text check so that a null reply is reported as a missing name and
            // not as a wrong type.
            if (reply->isNull()) {
                promise.complete(Error::format(QStringLiteral("The host did not name the local state file")));
                return;
            }
            const std::string* path = reply->asString();
            if (!path) {
                promise.complete(Error::type(QStringLiteral("The local state path must be a text")));
                return;
            }
            const QString text = QString::fromStdString(*path);
            // A relative path would depend on the working directory: "state/data" is refused,
            // "/state/data" is accepted.
            if (!text.startsWith(u'/')) {
                promise.complete(Error::format(QStringLiteral("The local state path is not absolute")));
                return;
            }
            promise.complete(text);
        });
    return promise.future();
}

Future<LocalData> DeviceLocalStore::read()
{
    Promise<LocalData> promise;
    file().then([promise](const Result<QString>& path) {
        promise.complete(path ? readLocalStateFile(path.value()) : Result<LocalData>(path.error()));
    });
    return promise.future();
}

Future<void> DeviceLocalStore::write(const LocalData& data)
{
    Promise<void> promise;
    // The record is copied into the callback because the caller's reference may be gone when the
    // host replies.
    file().then([promise, data](const Result<QString>& path) {
        promise.complete(path ? writeLocalStateFile(path.value(), data) : Result<void>(path.error()));
    });
    return promise.future();
}

// The caller's record is ignored. The change is applied to what the file holds, so a stale copy
// cannot overwrite newer data.
Future<LocalData> DeviceLocalStore::update(const LocalData&, const Change& change)
{
    Promise<LocalData> promise;
    file().then([promise, change](const Result<QString>& path) {
        promise.complete(path ? updateLocalStateFile(path.value(), change) : Result<LocalData>(path.error()));
    });
    return promise.future();
}

}  // namespace bn
