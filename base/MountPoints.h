#pragma once
// Which mount holds a file, from /proc/self/mountinfo.
#include <optional>
#include <string>

#include "base/FileIdentity.h"

namespace bn::fs {

// The mount point of the mount that holds `item`: by the mount id statx
// reported, else the longest mount point on the item's device that contains
// `itemPath`. nullopt when mountinfo cannot be read or names no such mount.
std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath);

// Whether some mount point lies strictly inside the folder `path` (a clean
// absolute path as this process sees it); nullopt when mountinfo cannot be
// read.
std::optional<bool> hasMountInside(const std::string& path);

}  // namespace bn::fs
