/*
 * Builds the screen with the caller's routes moved into it and hands it to pushPage, whose result
 * is returned.
 */
#include "app/features/system_cleanup/presentation/SystemCleanupRoute.h"

#include "app/core/widgets/PageStack.h"
#include "app/features/system_cleanup/presentation/SystemCleanupScreen.h"

namespace bn {

bool openSystemCleanup(QWidget* context, ProviderContainer& container, SystemCleanupRoutes routes)
{
    return pushPage(context, new SystemCleanupScreen(container, std::move(routes)));
}

}  // namespace bn
