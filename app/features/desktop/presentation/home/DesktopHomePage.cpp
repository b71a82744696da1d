/*
 * Returns a factory that copies the shell's navigation callbacks into a new home screen's actions,
 * then has a watch on the library state turn each value it delivers into the summary the screen
 * shows.
 */
#include "app/features/desktop/presentation/home/DesktopHomePage.h"

#include "app/features/desktop/application/DesktopLibraryController.h"
#include "app/features/desktop/presentation/home/DesktopHomeScreen.h"

namespace bn {

PageFactory desktopHomePageFactory(ProviderContainer& container)
{
    // The lambda keeps only this pointer, so the container must outlive the factory.
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions& go, QWidget* parent) -> QWidget* {
        DesktopHomeScreen::Actions actions;
        actions.onOpenBuildCaches = go.openBuildCaches;
        actions.onScanBuildCaches = go.scanBuildCaches;
        actions.onOpenClean = go.openCleanup;
        actions.onOpenLibraryReview = go.openLibraryReview;
        auto* screen = new DesktopHomeScreen(*shared, std::move(actions), parent);
        shared->watch(desktopLibraryControllerProvider, screen,
                      [screen](const auto& library) { screen->setLibrarySummary(homeLibrarySummary(*library)); });
        return screen;
    };
}

}  // namespace bn
