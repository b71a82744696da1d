/*
 * Picks a page body's maximum width from its window's width. A null context counts as width 0 and
 * so gets the narrow maximum.
 */
#include "app/core/widgets/AppSpace.h"

#include "app/core/platform/Platform.h"

#include <QWidget>

namespace bn {

int AppSpace::contentMaxWidth(const QWidget* context)
{
    const QWidget* window = context ? context->window() : nullptr;
    return contentMaxWidthForWindowWidth(window ? window->width() : 0);
}

int AppSpace::contentMaxWidthForWindowWidth(int windowWidth)
{
    return isDesktopPlatform() && windowWidth >= kWideWindowWidth ? kWideContentMaxWidth : kNarrowContentMaxWidth;
}

}  // namespace bn
