#pragma once
// The shell's "Build caches" destination, and the same screen as a page
// pushed over another.
//
//   pages.buildCaches = buildCachesPageFactory(container);
#include <functional>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

// Builds a BuildCachesScreen (no back button, "Saved folders" not opened); the
// shell then sets its "scanRequest" and "reloadOnResume" properties.
// `container` must outlive the pages it builds.
PageFactory buildCachesPageFactory(ProviderContainer& container);

// Builds a BuildCachesScreen to push over another page: its back button runs
// `back`, "Saved folders" is not offered, it reloads when shown and raises no
// scan. `container` must outlive the page.
QWidget* closableBuildCachesPage(ProviderContainer& container, std::function<void()> back);

}  // namespace bn
