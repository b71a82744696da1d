#include "app/features/desktop/presentation/home/DesktopHomePage.h"

#include "app/app/Destination.h"
#include "app/features/desktop/presentation/home/DesktopHomeScreen.h"

namespace bn {

namespace {
constexpr int kCleanupIndex = 1;
}

ShellPageFactory desktopHomePageFactory(ProviderContainer& container)
{
    ProviderContainer* shared = &container;
    return [shared](const ShellActions& shell, QWidget* parent) -> QWidget* {
        DesktopHomeScreen::Actions actions;
        actions.onOpenBuildCaches = [select = shell.select] {
            if (select)
                select(kBuildCachesIndex);
        };
        actions.onScanBuildCaches = shell.scanBuildCaches;
        actions.onOpenClean = [select = shell.select] {
            if (select)
                select(kCleanupIndex);
        };
        return new DesktopHomeScreen(*shared, std::move(actions), parent);
    };
}

}  // namespace bn
