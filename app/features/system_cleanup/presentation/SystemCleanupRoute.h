#pragma once
// Opens "More cleanup" over the page `context` lives in.
//
//   openSystemCleanup(this, container, {});                      // phone forms
//   openSystemCleanup(this, container, go.openBuildCaches);      // desktop Cleanup hub
#include <QWidget>
#include <functional>

#include "app/core/state/ProviderContainer.h"

namespace bn {

// Pushes a SystemCleanupScreen on the PageStack `context` lives in; false
// (and nothing shown) when there is none. `onBuildCaches` as in
// SystemCleanupScreen. `container` must outlive the screen.
bool openSystemCleanup(QWidget* context, ProviderContainer& container, std::function<void()> onBuildCaches);

}  // namespace bn
