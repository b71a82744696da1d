#pragma once
// The shell's "Overview" destination on desktop systems.
//
//   pages.overview = desktopHomePageFactory(container);
#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

// Builds a DesktopHomeScreen whose "Open" shows "Build caches", whose
// "Scan computer" shows it and asks it to scan once, and whose library
// "View all" shows "Cleanup". `container` must outlive the pages it builds.
PageFactory desktopHomePageFactory(ProviderContainer& container);

}  // namespace bn
