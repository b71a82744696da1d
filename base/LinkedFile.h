#pragma once
// A file of ours that the user made a symbolic link (kept in a dotfiles
// repository, say) stays one when it is rewritten: the new bytes replace the
// link's target, in the target's folder, and the link is left as it is.
#include <optional>
#include <string>

namespace bn::fs {

// The file to replace when writing `path`: the path itself, or the file the
// link at `path` leads to (every link on the way resolved). nullopt for a
// link that leads nowhere (errno set).
std::optional<std::string> fileToReplace(const std::string& path);

// The text of the link at `path`, "" when it is none.
std::string linkText(const std::string& path);

}  // namespace bn::fs
