/*
 * Asks the host for the storage numbers and turns the reply into a checked StorageSnapshot. The
 * reply passes two gates: StorageReply::fromValue checks its shape and StorageSnapshot::create
 * checks how the numbers relate. Where the platform or host offers no storage reading, the answer
 * is an empty snapshot and not an error, so callers must expect missing measurements.
 */
#include "app/services/StorageService.h"

#include "app/core/platform/Platform.h"
#include "app/services/HostChannels.h"
#include "protocol/StorageReply.h"

namespace bn {
namespace {

Error wrongShape() { return Error::type(QStringLiteral("The storage reply has the wrong shape")); }

Result<StorageSnapshot> snapshotFromReply(const engine::Value& reply)
{
    const auto decoded = protocol::StorageReply::fromValue(reply);
    if (!decoded)
        return wrongShape();
    const std::optional<qint64> allocatable = decoded->allocatable;
    // A reply without a label gets the default one; an empty label that was sent is kept.
    const QString label = decoded->label ? QString::fromStdString(*decoded->label) : StorageSnapshot::defaultLabel();
    return StorageSnapshot::create(decoded->capacity, decoded->available, allocatable, label, decoded->free);
}

}  // namespace

PlatformStorageService::PlatformStorageService(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{}

Future<StorageSnapshot> PlatformStorageService::readStorage()
{
    if (!isDesktopPlatform())
        return Future<StorageSnapshot>::ready(StorageSnapshot());
    Promise<StorageSnapshot> promise;
    // The callback holds the promise and not the service, so a late reply still completes the
    // future after the service is gone.
    invokeHostMethod(messenger_, protocol::kMediaChannel, protocol::media_method::storage)
        .then([promise](const Result<engine::Value>& reply) {
            // Only NotImplemented becomes the empty snapshot; other host errors pass through
            // unchanged.
            if (!reply)
                promise.complete(reply.error().kind == ErrorKind::NotImplemented
                                     ? Result<StorageSnapshot>(StorageSnapshot())
                                     : Result<StorageSnapshot>(reply.error()));
            else
                promise.complete(snapshotFromReply(reply.value()));
        });
    return promise.future();
}

const Provider<std::shared_ptr<StorageService>> storageServiceProvider{
    "storageService", [](Ref& ref) -> std::shared_ptr<StorageService> {
        return std::make_shared<PlatformStorageService>(ref.watch(binaryMessengerProvider));
    }};

const AsyncProvider<StorageSnapshot> storageSnapshotProvider{
    "storageSnapshot", [](Ref& ref) { return ref.watch(storageServiceProvider)->readStorage(); }};

}  // namespace bn
