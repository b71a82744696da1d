#pragma once
// What a desktop host serves on the media channel: the storage numbers
// ("storage") and the path of the app's local state file ("localStatePath").
// The bridge's method table routes the two here; a phone host serves the rest.
#include <string>

#include "engine/MethodChannel.h"

namespace bnhost {

// The path of the app's local state file, or "unavailable".
void answerLocalStatePath(engine::MethodReply reply);
// The numbers of the file system that holds `home`, or "unavailable".
void answerStorage(const std::string& home, engine::MethodReply reply);

}  // namespace bnhost
