/*
 * Keeps the struct's default sizes on desktop and enlarges filled, outlined and icon buttons for
 * touch on other platforms.
 */
#include "app/core/theme/ComponentMetrics.h"

#include "app/core/platform/Platform.h"

namespace bn {

ComponentMetrics ComponentMetrics::forCurrentPlatform()
{
    ComponentMetrics m;
    if (!isDesktopPlatform()) {
        m.buttonMinHeight = 48;
        m.filledButtonPadding = {20, 14};
        m.outlinedButtonPadding = {20, 14};
        m.iconButtonMinSize = {44, 44};
    }
    return m;
}

}  // namespace bn
