#pragma once
// The media channel on this host: "localStatePath" and "storage"; every other
// method is not implemented. It holds nothing of the bridge and never looks
// at the busy gate.
#include <string>

#include "engine/MethodChannel.h"

namespace bnhost {

// `home`: the folder whose file system "storage" reports.
engine::MethodCallHandler mediaHandler(std::string home);

}  // namespace bnhost
