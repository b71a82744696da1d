/*
 * Builds the desktop overview page on demand: the returned factory copies the shell's navigation
 * callbacks into a new screen and then passes it a summary of each library controller state the
 * watch delivers.
 */
#include "app/features/desktop_home/presentation/DesktopHomePage.h"

#include "app/features/desktop_home/presentation/DesktopHomeScreen.h"
#include "app/features/file_library/application/DesktopLibraryController.h"

namespace bn {

PageFactory desktopHomePageFactory(ProviderContainer& container)
{
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions& go, QWidget* parent) -> QWidget* {
        DesktopHomeScreen::Actions actions;
        actions.onOpenBuildCaches = go.openBuildCaches;
        actions.onScanBuildCaches = go.scanBuildCaches;
        actions.onOpenClean = go.openCleanup;
        actions.onOpenLibraryReview = go.openLibraryReview;
        auto* screen = new DesktopHomeScreen(*shared, std::move(actions), parent);
        // The screen takes its library counts, scan date and busy flag only through
        // setLibrarySummary(); without this watch it would stay at "Not scanned".
        shared->watch(desktopLibraryControllerProvider, screen,
                      [screen](const auto& library) { screen->setLibrarySummary(homeLibrarySummary(*library)); });
        return screen;
    };
}

}  // namespace bn
