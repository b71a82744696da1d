#pragma once
// What the "Saved folders" sheet does, on the app-wide build-cache
// controller: remove a grant, reconnect an unavailable one, add grants. Every
// page that opens the sheet uses these, so a change made from any of them
// reaches the same grants (and, through the controller's load, the desktop
// library's copy of them).
//
//   showSavedFoldersSheet(this, caches->state()->locations, savedFoldersActions(caches));
#include <memory>

#include "app/features/build_caches/presentation/SavedFoldersSheet.h"

namespace bn {

class BuildCacheController;

SavedFoldersActions savedFoldersActions(std::shared_ptr<BuildCacheController> controller);

}  // namespace bn
