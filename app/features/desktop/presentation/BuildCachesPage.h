#pragma once
// The shell's "Build caches" destination.
//
//   pages.buildCaches = buildCachesPageFactory(container);
#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

// Builds a BuildCachesScreen (no back button, "Saved folders" not opened); the
// shell then sets its "scanRequest" and "reloadOnResume" properties.
// `container` must outlive the pages it builds.
PageFactory buildCachesPageFactory(ProviderContainer& container);

}  // namespace bn
