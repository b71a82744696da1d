/*
 * Offers the build-cache screen in two forms: a factory for repeated use, and a single page preset
 * for being pushed over another.
 */
#include "app/features/build_caches/presentation/BuildCachesPage.h"

#include "app/features/build_caches/presentation/BuildCachesScreen.h"

namespace bn {

PageFactory buildCachesPageFactory(ProviderContainer& container)
{
    // The factory runs after this function has returned, so it keeps the container's address by
    // value.
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new BuildCachesScreen(*shared, BuildCachesScreen::Options{}, parent);
    };
}

QWidget* closableBuildCachesPage(ProviderContainer& container, std::function<void()> back)
{
    BuildCachesScreen::Options options;
    options.manageLocations = false;
    options.scanRequest = 0;
    options.reloadOnResume = true;
    options.onBack = std::move(back);
    return new BuildCachesScreen(container, std::move(options));
}

}  // namespace bn
