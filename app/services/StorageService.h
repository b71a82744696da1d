#pragma once
// StorageService: reads the device's storage numbers; PlatformStorageService
// asks the host ("storage" on the media channel). The providers offer the
// latest reading to the screens.
//
//   container.watch(storageSnapshotProvider, this, [this](const AsyncValue<StorageSnapshot>& v) { ... });
//   ref.invalidate(storageSnapshotProvider);   // after a scan, removal or restore: read again
#include <memory>

#include "app/core/state/Future.h"
#include "app/core/state/ProviderContainer.h"
#include "app/services/StorageSnapshot.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class StorageService {
public:
    virtual ~StorageService() = default;
    virtual Future<StorageSnapshot> readStorage() = 0;
};

class PlatformStorageService : public StorageService {
public:
    explicit PlatformStorageService(std::shared_ptr<engine::BinaryMessenger> messenger);
    // Not a desktop system, or a host without "storage": the empty snapshot.
    // A host error, a reply of the wrong shape (a number that is not finite or
    // does not fit 64 bits included) or a failed check fails the read.
    Future<StorageSnapshot> readStorage() override;

private:
    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

// The PlatformStorageService over binaryMessengerProvider's messenger.
extern const Provider<std::shared_ptr<StorageService>> storageServiceProvider;
// The latest reading (or its error) until invalidated; keeps the previous
// snapshot while reading again.
extern const AsyncProvider<StorageSnapshot> storageSnapshotProvider;

}  // namespace bn
