#pragma once
// The host's own handlers of the desktop channel's library methods: one
// scanner with its caches, digest cache, index file and undo records for the
// whole run, made when the bridge is created.
#include <memory>

#include "host/src/bridge/BridgeMethods.h"

namespace bnhost {

std::unique_ptr<LibraryMethods> makeHostLibraryMethods(const BridgeServices& services);

}  // namespace bnhost
