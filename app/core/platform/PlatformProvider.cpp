/*
 * Computed when the provider is built; a later platform override needs invalidate().
 */
#include "app/core/platform/PlatformProvider.h"

namespace bn {

const Provider<TargetPlatform> targetPlatformProvider{"targetPlatform", [](Ref&) { return targetPlatform(); }};

}  // namespace bn
