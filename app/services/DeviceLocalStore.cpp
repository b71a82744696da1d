#include "app/services/DeviceLocalStore.h"

#include "app/core/state/OffMainThread.h"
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
            if (!text.startsWith(u'/')) {
                promise.complete(Error::format(QStringLiteral("The local state path is not absolute")));
                return;
            }
            promise.complete(text);
        });
    return promise.future();
}

// The file work (the lock wait, reading, parsing, fsync) runs on a pool
// thread; the answer comes back on the main thread.
Future<LocalData> DeviceLocalStore::read()
{
    Promise<LocalData> promise;
    file().then([promise](const Result<QString>& path) {
        if (!path)
            return void(promise.complete(path.error()));
        offMainThread<LocalData>([path = path.value()] {
            return readLocalStateFile(path);
        }).then([promise](const Result<LocalData>& read) { promise.complete(read); });
    });
    return promise.future();
}

Future<void> DeviceLocalStore::write(const LocalData& data)
{
    Promise<void> promise;
    file().then([promise, data](const Result<QString>& path) {
        if (!path)
            return void(promise.complete(path.error()));
        offMainThread<void>([path = path.value(), data] {
            return writeLocalStateFile(path, data);
        }).then([promise](const Result<void>& written) { promise.complete(written); });
    });
    return promise.future();
}

Future<LocalData> DeviceLocalStore::update(const LocalData&, const Change& change)
{
    Promise<LocalData> promise;
    file().then([promise, change](const Result<QString>& path) {
        if (!path)
            return void(promise.complete(path.error()));
        offMainThread<LocalData>([path = path.value(), change] {
            return updateLocalStateFile(path, change);
        }).then([promise](const Result<LocalData>& stored) { promise.complete(stored); });
    });
    return promise.future();
}

}  // namespace bn
