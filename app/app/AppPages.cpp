#include "app/app/AppPages.h"

#include "app/core/platform/Platform.h"
#include "app/features/desktop/presentation/BuildCachesPage.h"
#include "app/features/desktop/presentation/home/DesktopHomePage.h"
#include "app/features/desktop/presentation/library/LibraryReviewPage.h"

namespace bn {

ShellPages appShellPages(ProviderContainer& container)
{
    ShellPages pages = ShellPages::placeholders();
    if (isDesktopPlatform()) {
        pages.overview = desktopHomePageFactory(container);
        pages.buildCaches = buildCachesPageFactory(container);
        pages.libraryReview = libraryReviewPageFactory(container);
    }
    return pages;
}

}  // namespace bn
