/*
 * Turns a loosely typed map into a FolderItem, all or nothing: the four texts are looked up first
 * and copied only once each is there.
 */
#include "host/src/folders/FolderItem.h"

namespace bnhost {

std::optional<FolderItem> folderItemFrom(const engine::Value& map)
{
    const auto text = [&](const char* key) -> const std::string* {
        const engine::Value* v = map.find(key);
        return v ? v->asString() : nullptr;
    };
    const std::string* root = text("root");
    const std::string* path = text("path");
    const std::string* project = text("project");
    const std::string* kind = text("kind");
    // An empty text passes, since only a null pointer counts as missing.
    if (!root || !path || !project || !kind)
        return std::nullopt;
    return FolderItem{*root, *path, *project, *kind};
}

}  // namespace bnhost
