#pragma once
// The real location of a path, with every symbolic link resolved.
#include <optional>
#include <string>

namespace bn::fs {

// realpath(3), or nullopt with errno set (missing, unreadable, a NUL inside).
std::optional<std::string> resolvedPath(const std::string& path);

}  // namespace bn::fs
