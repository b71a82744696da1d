#pragma once
// Applications on this desktop are AppImages: single files that carry the
// whole program. A regular file is one when its name ends in ".AppImage" (any
// letter case) or when its bytes 8 to 10 are "AI" followed by 0x01 or 0x02
// (the type marks of the format). Its identifier is its name without that
// suffix.
#include <string>
#include <string_view>

namespace bnhost::library {

bool hasAppImageSuffix(std::string_view name);

// Whether the regular file `name` in `dirFd` is an AppImage. The marks are
// read only when the name does not tell, without following a link and
// without changing its access time (which is its last-opened history): a
// file that cannot be read that way is not taken for one.
bool isAppImage(int dirFd, const std::string& name);
bool isAppImage(const std::string& path);

// The name without a ".AppImage" suffix (any case); the whole name when it
// has none.
std::string appImageIdentifier(std::string_view name);

}  // namespace bnhost::library
