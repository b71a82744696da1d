#include "protocol/FolderItem.h"

namespace protocol {

engine::Value FolderItem::toValue() const
{
    return engine::Map{{folder_key::path, path}, {folder_key::project, project}, {folder_key::kind, kind},
                       {folder_key::root, root}};
}

std::optional<FolderItem> FolderItem::fromValue(const engine::Value& map)
{
    const auto text = [&](const char* key) -> const std::string* {
        const engine::Value* v = map.find(key);
        return v ? v->asString() : nullptr;
    };
    const std::string* root = text(folder_key::root);
    const std::string* path = text(folder_key::path);
    const std::string* project = text(folder_key::project);
    const std::string* kind = text(folder_key::kind);
    if (!root || !path || !project || !kind)
        return std::nullopt;
    return FolderItem{*root, *path, *project, *kind};
}

}  // namespace protocol
