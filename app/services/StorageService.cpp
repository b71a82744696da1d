#include "app/services/StorageService.h"

#include <cmath>

#include "app/core/platform/Platform.h"
#include "app/services/HostChannels.h"

namespace bn {
namespace {

Error wrongShape() { return Error::type(QStringLiteral("The storage reply has the wrong shape")); }

// A number cut to an integer; nullopt for anything else, NaN, infinities and
// values outside int64.
std::optional<qint64> integerOf(const engine::Value& value)
{
    if (auto integer = value.asInt())
        return *integer;
    if (auto number = value.asDouble()) {
        const double cut = std::trunc(*number);
        if (!std::isfinite(cut) || cut < -9223372036854775808.0 || cut >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(cut);
    }
    return std::nullopt;
}

Result<StorageSnapshot> snapshotFromReply(const engine::Value& reply)
{
    if (!reply.isMap())
        return wrongShape();
    auto required = [&](const char* key) -> std::optional<qint64> {
        const engine::Value* value = reply.find(key);
        return value ? integerOf(*value) : std::nullopt;
    };
    const auto capacity = required("capacity");
    const auto available = required("available");
    if (!capacity || !available)
        return wrongShape();
    std::optional<qint64> allocatable;
    if (const engine::Value* value = reply.find("allocatable"); value && !value->isNull()) {
        allocatable = integerOf(*value);
        if (!allocatable)
            return wrongShape();
    }
    QString label = StorageSnapshot::defaultLabel();
    if (const engine::Value* value = reply.find("label"); value && !value->isNull()) {
        const std::string* text = value->asString();
        if (!text)
            return wrongShape();
        label = QString::fromStdString(*text);
    }
    return StorageSnapshot::create(capacity, available, allocatable, label);
}

}  // namespace

PlatformStorageService::PlatformStorageService(std::shared_ptr<engine::BinaryMessenger> messenger)
    : messenger_(std::move(messenger))
{
}

Future<StorageSnapshot> PlatformStorageService::readStorage()
{
    if (!isDesktopPlatform())
        return Future<StorageSnapshot>::ready(StorageSnapshot());
    Promise<StorageSnapshot> promise;
    invokeHostMethod(messenger_, kMediaChannel, "storage").then([promise](const Result<engine::Value>& reply) {
        if (!reply)
            promise.complete(reply.error().kind == ErrorKind::NotImplemented ? Result<StorageSnapshot>(StorageSnapshot())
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
