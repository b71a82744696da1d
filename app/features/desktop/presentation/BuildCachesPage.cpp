#include "app/features/desktop/presentation/BuildCachesPage.h"

#include "app/features/desktop/presentation/DesktopScreen.h"

namespace bn {

ShellPageFactory buildCachesPageFactory(ProviderContainer& container)
{
    ProviderContainer* shared = &container;
    return [shared](const ShellActions&, QWidget* parent) -> QWidget* {
        return new DesktopScreen(*shared, DesktopScreen::Options{}, parent);
    };
}

}  // namespace bn
