#pragma once
// What the app does before its first window content: register the licence
// texts, choose the local store and read the local data once.
#include <functional>
#include <memory>

#include "app/services/LocalData.h"
#include "app/services/LocalStore.h"
#include "engine/AssetBundle.h"
#include "engine/BinaryMessenger.h"

namespace bn {

// Adds the one lazily run licence source of the two face models.
void registerFaceModelLicences(std::shared_ptr<engine::AssetBundle> assets);

// The file store where the host keeps the state file (desktop systems), else
// an in-memory store seeded with the defaults.
std::shared_ptr<LocalStore> chooseLocalStore(std::shared_ptr<engine::BinaryMessenger> messenger);

// Reads the local data once; any failure gives the start-up fallback record,
// whose error names the state file when that file could not be read.
void readStartupData(const std::shared_ptr<LocalStore>& store, std::function<void(const LocalData&)> done);

}  // namespace bn
