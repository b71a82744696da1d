#pragma once
// The file store: the local state file at the path the host names
// ("localStatePath" on the media channel), asked anew for every read and write.
//
//   auto store = std::make_shared<DeviceLocalStore>(messenger);
//   store->read().then(...);   // completes after the host's reply (later on the event loop)
#include <memory>

#include "app/services/LocalStore.h"
#include "engine/BinaryMessenger.h"

namespace bn {

class DeviceLocalStore : public LocalStore {
public:
    explicit DeviceLocalStore(std::shared_ptr<engine::BinaryMessenger> messenger);

    // The file's full path. A null reply, a reply that is not an absolute
    // path text, a host error or a missing implementation fail.
    Future<QString> file() const;
    // No file at the path: the defaults. Otherwise the checked record.
    Future<LocalData> read() override;
    // Writes the whole record (see LocalStateFile.h).
    Future<void> write(const LocalData& data) override;
    // Applies the change to the file's record under the file's lock. The
    // change runs on a pool thread: it must use only what it captured.
    Future<LocalData> update(const LocalData& current, const Change& change) override;

private:
    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

}  // namespace bn
