/*
 * Converts folder items and their measured identity to and from engine maps. The four texts of an
 * item are mandatory and its identity is optional, but identity keys that are present must be well
 * formed or the whole item is refused. The identity helpers work on a bare map, so other records
 * can carry the same keys.
 */
#include "protocol/FolderItem.h"

namespace protocol {

void addIdentityKeys(engine::Map& map, const ItemIdentity& identity)
{
    // The cast keeps all 64 bits: a device number of 2^64 - 1 travels as -1, and the cast in
    // identityKeysOf turns it back.
    map.emplace_back(engine::Value(folder_key::device),
                     engine::Value::integer(static_cast<std::int64_t>(identity.device)));
    map.emplace_back(engine::Value(folder_key::inode),
                     engine::Value::integer(static_cast<std::int64_t>(identity.inode)));
    // Both birth keys are written or neither, since the reader refuses one without the other.
    if (identity.birthSeconds) {
        map.emplace_back(engine::Value(folder_key::birthSeconds), engine::Value::integer(*identity.birthSeconds));
        map.emplace_back(engine::Value(folder_key::birthNanoseconds),
                         engine::Value::integer(static_cast<std::int64_t>(identity.birthNanoseconds)));
    }
}

std::optional<std::optional<ItemIdentity>> identityKeysOf(const engine::Value& map)
{
    const engine::Value* device = map.find(folder_key::device);
    const engine::Value* inode = map.find(folder_key::inode);
    const engine::Value* seconds = map.find(folder_key::birthSeconds);
    const engine::Value* nanoseconds = map.find(folder_key::birthNanoseconds);
    // No identity keys at all is a valid answer: the outer optional is set and the inner one
    // empty. The plain nullopt returned further down means malformed.
    if (!device && !inode && !seconds && !nanoseconds)
        return std::optional<ItemIdentity>();
    const auto integer = [](const engine::Value* v) { return v ? v->asInt() : std::nullopt; };
    const std::optional<std::int64_t> d = integer(device);
    const std::optional<std::int64_t> i = integer(inode);
    if (!d || !i || (seconds == nullptr) != (nanoseconds == nullptr))
        return std::nullopt;
    ItemIdentity identity{static_cast<std::uint64_t>(*d), static_cast<std::uint64_t>(*i), std::nullopt, 0};
    if (seconds) {
        const std::optional<std::int64_t> s = integer(seconds);
        const std::optional<std::int64_t> n = integer(nanoseconds);
        // Negative seconds pass, but nanoseconds must stay below one full second; 1,000,000,000 is
        // refused before the cast to 32 bits.
        if (!s || !n || *n < 0 || *n > 999'999'999)
            return std::nullopt;
        identity.birthSeconds = *s;
        identity.birthNanoseconds = static_cast<std::uint32_t>(*n);
    }
    return std::optional<ItemIdentity>(identity);
}

engine::Value FolderItem::toValue() const
{
    engine::Map map{
        {folder_key::path, path}, {folder_key::project, project}, {folder_key::kind, kind}, {folder_key::root, root}};
    if (identity)
        addIdentityKeys(map, *identity);
    return engine::Value(std::move(map));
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
    const std::optional<std::optional<ItemIdentity>> identity = identityKeysOf(map);
    if (!identity)
        return std::nullopt;
    // Only the outer optional is unwrapped, so an item without identity keys gets an empty
    // identity.
    return FolderItem{*root, *path, *project, *kind, *identity};
}

}  // namespace protocol
