/*
 * Lists the shell's destinations for the platform it runs on, in the order that both navigations
 * and the shell's pages share.
 */
#include "app/app/Destination.h"

#include "app/core/platform/Platform.h"

namespace bn {

std::vector<Destination> shellDestinations()
{
    const bool desktop = isDesktopPlatform();
    std::vector<Destination> list;
    list.push_back({desktop ? QStringLiteral("Overview") : QStringLiteral("Home"), QStringLiteral("home_outlined"),
                    QStringLiteral("home_rounded")});
    // Both icons are the same here, so the selection shows through colour, weight and background
    // alone.
    list.push_back({desktop ? QStringLiteral("Cleanup") : QStringLiteral("Clean"), QStringLiteral("layers_outlined"),
                    QStringLiteral("layers_outlined")});
    // Third in the list, as kBuildCachesIndex requires. On the phone index 2 is Settings, so that
    // constant holds for the desktop only.
    if (desktop)
        list.push_back({QStringLiteral("Build caches"), QStringLiteral("construction_outlined"),
                        QStringLiteral("construction_outlined")});
    list.push_back({QStringLiteral("Settings"), QStringLiteral("tune_outlined"), QStringLiteral("tune_outlined")});
    return list;
}

}  // namespace bn
