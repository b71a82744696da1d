#pragma once
// Opening paths without following any symbolic link, on the way or at the end.
#include <string>

#include "base/Fd.h"

namespace bn::fs {

// Opens `relative` below `dirfd` (or an absolute path, or a path relative to
// AT_FDCWD) without following any symbolic link: openat2 with
// RESOLVE_NO_SYMLINKS (and RESOLVE_BENEATH for a relative path), or a
// component walk with O_NOFOLLOW where the kernel or a sandbox refuses
// openat2. `relative` must be free of "." and ".." components; "" opens
// `dirfd` again. O_CLOEXEC is always added. Invalid with errno set on failure
// (ELOOP or ENOTDIR for a link on the way).
UniqueFd openNoLinks(int dirfd, const std::string& relative, int flags);

// The component walk alone (the fallback of openNoLinks).
UniqueFd walkNoLinks(int dirfd, const std::string& relative, int flags);

// A folder, for reading its entries: openNoLinks with O_RDONLY | O_DIRECTORY.
UniqueFd openFolderNoLinks(const std::string& path);
UniqueFd openFolderBelow(int dirfd, const std::string& relative);

}  // namespace bn::fs
