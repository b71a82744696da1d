#pragma once
// Opens "More cleanup" over the page `context` lives in, with the routes the
// shell gives it to the pages other features build.
//
//   openSystemCleanup(this, container, routes);
#include <QWidget>
#include <functional>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

struct SystemCleanupRoutes {
    // Shows the shell's Build caches destination; when set, "Build caches"
    // closes "More cleanup" and runs it instead of pushing a page.
    std::function<void()> showBuildCaches;
    // Builds the Build caches page pushed over "More cleanup", given the
    // action that closes it.
    std::function<QWidget*(std::function<void()> back)> buildCachesPage;
    // Builds a desktop library review (a library_review name) pushed over
    // "More cleanup".
    ReviewPageFactory libraryReview;
};

// Pushes a SystemCleanupScreen on the PageStack `context` lives in; false
// (and nothing shown) when there is none. `container` must outlive the screen.
bool openSystemCleanup(QWidget* context, ProviderContainer& container, SystemCleanupRoutes routes);

}  // namespace bn
