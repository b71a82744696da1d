#pragma once
// File-system tools of the host's folder checks, the Trash and the removal:
// the shared descriptors, identities and link-free opening from base, and the
// mount lookup and the host's own folder.
#include <optional>
#include <string>

#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "base/NoFollow.h"

namespace bnhost::fs {

using bn::fs::FileIdentity;
using bn::fs::identityAt;
using bn::fs::openNoLinks;
using bn::fs::UniqueFd;
using bn::fs::walkNoLinks;
using bn::fs::writeAll;

// The mount point of the mount that holds `item` (path given for the
// fallback match by device), read from /proc/self/mountinfo.
std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath);

// The folder that holds the running executable.
std::string defaultOwnBundle();

}  // namespace bnhost::fs
