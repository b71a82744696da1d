#pragma once
// The four texts of a folder item map that the host reads.
#include <optional>
#include <string>

#include "engine/Value.h"

namespace bnhost {

struct FolderItem {
    std::string root;     // the granted folder the item was found in
    std::string path;     // the folder to act on
    std::string project;  // the folder that makes it what it is
    std::string kind;     // its label, e.g. "Flutter build"
};

// Reads "root", "path", "project" and "kind"; nullopt when one is missing or
// not text. Other keys are ignored.
std::optional<FolderItem> folderItemFrom(const engine::Value& map);

}  // namespace bnhost
