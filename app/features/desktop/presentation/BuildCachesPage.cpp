/*
 * Returns a factory that keeps a pointer to the container, so each call builds a new screen on the
 * same shared state.
 */
#include "app/features/desktop/presentation/BuildCachesPage.h"

#include "app/features/desktop/presentation/BuildCachesScreen.h"

namespace bn {

PageFactory buildCachesPageFactory(ProviderContainer& container)
{
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new BuildCachesScreen(*shared, BuildCachesScreen::Options{}, parent);
    };
}

}  // namespace bn
