#include "app/app/AppPages.h"

#include "app/core/platform/Platform.h"
#include "app/features/dashboard/presentation/DashboardScreen.h"
#include "app/features/desktop/presentation/BuildCachesPage.h"
#include "app/features/scanner/presentation/clean/CleanScreen.h"

namespace bn {

namespace {

// Where the photo review leads outside its own screens. The category screen,
// the swipe review, the people search and the system cleanup screen are
// wired here as they land; until then their rows and tiles do nothing.
ReviewRoutes phoneReviewRoutes() { return {}; }

}  // namespace

ShellPages appShellPages(ProviderContainer& container)
{
    ShellPages pages = ShellPages::placeholders();
    const ReviewRoutes routes = phoneReviewRoutes();
    pages.overview = dashboardPageFactory(container, routes);
    if (isDesktopPlatform())
        pages.buildCaches = buildCachesPageFactory(container);
    else
        pages.cleanup = cleanScreenPageFactory(container, routes);
    return pages;
}

}  // namespace bn
