#pragma once
// The progress panel's model for the desktop library's running operation:
// its stage, activity and counts in files, with "Stop scan" (or "Stop
// cleanup" while items are moved or deleted) when a stop can end it.
#include "app/features/desktop_shared/application/ScanPanelModel.h"
#include "app/features/file_library/application/DesktopLibraryState.h"

namespace bn {

BuildCacheScanPanelModel libraryScanPanelModel(const DesktopLibraryState& state);

}  // namespace bn
