/*
 * Turns the shell's callbacks into the action record that pages receive; the platform test runs
 * once, when the record is made.
 */
#include "app/app/ShellNavigation.h"

#include "app/app/Destination.h"
#include "app/core/platform/Platform.h"

namespace bn {

NavigationActions shellNavigation(std::function<void(int index)> select, std::function<void()> scanBuildCaches,
                                  std::function<void(const QString& review)> openLibraryReview)
{
    NavigationActions actions;
    actions.openCleanup = [select] { select(kCleanupIndex); };
    if (isDesktopPlatform()) {
        // Copied rather than moved, since the cleanup action above holds select too.
        actions.openBuildCaches = [select] { select(kBuildCachesIndex); };
        actions.scanBuildCaches = std::move(scanBuildCaches);
        actions.openLibraryReview = std::move(openLibraryReview);
    }
    return actions;
}

}  // namespace bn
