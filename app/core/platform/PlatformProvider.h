#pragma once
// The platform test as a provider value: the product passes the real
// platform; the simulated phone host and the tests of the phone form pass a
// phone platform.
//
//   ProviderContainer container({targetPlatformProvider.overrideWithValue(TargetPlatform::Android)});
//   if (isDesktopTarget(ref.watch(targetPlatformProvider))) ...
#include "app/core/platform/Platform.h"
#include "app/core/state/ProviderContainer.h"

namespace bn {

// By default targetPlatform().
extern const Provider<TargetPlatform> targetPlatformProvider;

}  // namespace bn
