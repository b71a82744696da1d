#pragma once
// The app's assets as a provider: start-up overrides it with the engine's
// bundle; tests give a bundle over their own files.
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "engine/AssetBundle.h"

namespace bn {

// Default: the installed assets next to the running program.
extern const Provider<std::shared_ptr<engine::AssetBundle>> assetBundleProvider;

}  // namespace bn
