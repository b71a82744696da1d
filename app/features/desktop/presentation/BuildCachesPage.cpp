#include "app/features/desktop/presentation/BuildCachesPage.h"

#include "app/features/desktop/presentation/DesktopScreen.h"

namespace bn {

PageFactory buildCachesPageFactory(ProviderContainer& container)
{
    ProviderContainer* shared = &container;
    return [shared](const NavigationActions&, QWidget* parent) -> QWidget* {
        return new DesktopScreen(*shared, DesktopScreen::Options{}, parent);
    };
}

}  // namespace bn
