#pragma once
// What a desktop host serves on the media channel: the storage numbers
// ("storage") and the path of the app's local state file ("localStatePath");
// every other method is not implemented (a phone host serves those). It holds nothing of the bridge and never looks
// at the busy gate.
#include <string>

#include "engine/MethodChannel.h"

namespace bnhost {

// `home`: the folder whose file system "storage" reports.
engine::MethodCallHandler storageAndStateMethods(std::string home);

}  // namespace bnhost
