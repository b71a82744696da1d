#pragma once
// The build-cache scanner as a provider. DesktopProviders.cpp also defines the
// defaults of the Build caches service providers (BuildCacheServices.h)
// over the real host and file system.
//
//   auto scanner = container.read(folderScannerProvider);  // shared_ptr<const FolderScanner>
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/features/build_caches/data/FolderScanner.h"

namespace bn {

extern const Provider<std::shared_ptr<const FolderScanner>> folderScannerProvider;

}  // namespace bn
