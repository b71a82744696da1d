#pragma once
// The shell's side of the navigation contract: the named actions of
// NavigationActions mapped to this platform's destinations.
#include <functional>

#include "app/core/navigation/Navigation.h"

namespace bn {

// `select` shows a destination by index; `scanBuildCaches` shows "Build
// caches" and raises its scan request; `openLibraryReview` shows a library
// review over the current page. The desktop actions are left empty where
// there is no such page.
NavigationActions shellNavigation(std::function<void(int index)> select, std::function<void()> scanBuildCaches,
                                  std::function<void(const QString& review)> openLibraryReview = {});

}  // namespace bn
