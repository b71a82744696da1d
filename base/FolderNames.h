#pragma once
// Fixed folder names ("Projects", "Applications") matched the way a
// case-insensitive volume would: ignoring ASCII case.
#include <string>
#include <string_view>
#include <vector>

namespace bn::fs {

// ASCII letters compared without case; every other byte exactly.
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The sub-folders of `folder` whose names equal `name` ignoring ASCII case
// ("projects", "Projects"), in byte order of their names; symbolic links and
// entries that are not folders are left out. Empty when `folder` cannot be
// opened without links or listed.
std::vector<std::string> foldersNamedIgnoringCase(const std::string& folder, std::string_view name);

}  // namespace bn::fs
