#pragma once
// The folder item of "trash" and "deletePermanently": the four texts that name
// a generated folder. A saved folder (folder scan document) carries the same
// four keys first.
#include <optional>
#include <string>

#include "engine/Value.h"

namespace protocol {

namespace folder_key {
inline constexpr const char* root = "root";
inline constexpr const char* path = "path";
inline constexpr const char* project = "project";
inline constexpr const char* kind = "kind";
}  // namespace folder_key

struct FolderItem {
    std::string root;     // the granted folder the item was found in
    std::string path;     // the folder to act on
    std::string project;  // the folder that makes it what it is
    std::string kind;     // its label, e.g. "Flutter build"

    // {"path", "project", "kind", "root"}, in this order.
    engine::Value toValue() const;
    // Reads "root", "path", "project" and "kind"; nullopt when the value is not
    // a map or one of them is missing or not text. Other keys are ignored.
    static std::optional<FolderItem> fromValue(const engine::Value& map);

    bool operator==(const FolderItem&) const = default;
};

}  // namespace protocol
