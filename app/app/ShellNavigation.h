#pragma once
// The shell's side of the navigation contract: the named actions of
// NavigationActions mapped to this platform's destinations.
#include <functional>

#include "app/core/navigation/Navigation.h"

namespace bn {

// `select` shows a destination by index; `scanBuildCaches` shows "Build
// caches" and raises its scan request. The build-caches actions are left
// empty where there is no such destination.
NavigationActions shellNavigation(std::function<void(int index)> select, std::function<void()> scanBuildCaches);

}  // namespace bn
