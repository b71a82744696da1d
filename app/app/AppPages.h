#pragma once
// The shell's pages, and the routes by which a feature's page reaches the
// screens another feature builds: each screen is made by its own feature and
// mapped here.
#include <functional>

#include "app/app/ShellPages.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"
#include "app/features/system_cleanup/presentation/SystemCleanupRoute.h"

namespace bn {

// Where the phone's pages lead outside their own feature: the category
// screens, the swipe review and the people search (each with the photo
// preview over it), "More cleanup", contacts, mail and "Recent scans".
ReviewRoutes phoneReviewRoutes(ProviderContainer& container);
// Where "More cleanup" leads: the library reviews and the Build caches page
// of the desktop feature. `showBuildCaches` is the shell's Build caches
// destination, or empty where there is none.
SystemCleanupRoutes systemCleanupRoutes(ProviderContainer& container, std::function<void()> showBuildCaches);

// The shell's pages for this build of the app.
ShellPages appShellPages(ProviderContainer& container);

}  // namespace bn
