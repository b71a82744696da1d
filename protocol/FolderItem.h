#pragma once
// The folder item of "trash" and "deletePermanently": the four texts that name
// a generated folder, and the identity the app measured when it reviewed it.
// A saved folder (folder scan document) carries the same keys first.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Value.h"

namespace protocol {

namespace folder_key {
inline constexpr const char* root = "root";
inline constexpr const char* path = "path";
inline constexpr const char* project = "project";
inline constexpr const char* kind = "kind";
// The identity keys: all absent, or "device" and "inode" with the birth keys
// both present or both absent.
inline constexpr const char* device = "device";
inline constexpr const char* inode = "inode";
inline constexpr const char* birthSeconds = "birthSeconds";
inline constexpr const char* birthNanoseconds = "birthNanoseconds";
}  // namespace folder_key

// Which object an item was when it was measured: device and inode numbers
// (64-bit values carried as their int64 bit pattern) and the birth time where
// the file system keeps one.
struct ItemIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::int64_t> birthSeconds;
    std::uint32_t birthNanoseconds = 0;  // 0 without a birth time

    bool operator==(const ItemIdentity&) const = default;
};

struct FolderItem {
    std::string root;                      // the granted folder the item was found in
    std::string path;                      // the folder to act on
    std::string project;                   // the folder that makes it what it is
    std::string kind;                      // its label, e.g. "Flutter build"
    std::optional<ItemIdentity> identity;  // absent for an item nobody measured

    // {"path", "project", "kind", "root"}, in this order, then the identity keys.
    engine::Value toValue() const;
    // Reads "root", "path", "project" and "kind"; nullopt when the value is not
    // a map or one of them is missing or not text, or when identity keys are
    // present but incomplete or not integers (nanoseconds 0 to 999,999,999).
    // Other keys are ignored.
    static std::optional<FolderItem> fromValue(const engine::Value& map);

    bool operator==(const FolderItem&) const = default;
};

// Appends the identity keys of `identity` to `map` (a map value).
void addIdentityKeys(engine::Map& map, const ItemIdentity& identity);
// The identity keys of `map`: nullopt inside when they are all absent; an
// outer nullopt when they are present but malformed.
std::optional<std::optional<ItemIdentity>> identityKeysOf(const engine::Value& map);

}  // namespace protocol
