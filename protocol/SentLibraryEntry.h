#pragma once
// A library entry as the app sends it back to be acted on ("libraryHash",
// "libraryReveal", "libraryCompare", "libraryTrash", ...): the fields the
// host's checks read, each empty when its key is missing or of another type,
// so a check refuses what it cannot read instead of failing on a key.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/Value.h"
#include "protocol/LibraryEntry.h"

namespace protocol {

struct SentLibraryEntry {
    bool isMap = false;  // whether the value sent was an entry map at all
    std::optional<std::string> root;
    std::optional<std::string> path;
    std::optional<std::string> identity;
    std::optional<std::string> stamp;
    std::optional<std::string> fileId;
    std::optional<bool> app;
    std::optional<bool> canTrash;
    std::optional<bool> complete;

    bool operator==(const SentLibraryEntry&) const = default;

    // Never fails: a value that is not a map gives an empty entry.
    static SentLibraryEntry fromValue(const engine::Value& entry);
    // The fields of an entry the host wrote itself.
    static SentLibraryEntry of(const LibraryEntry& entry);
    // The map of the fields present, keys in entry_key order.
    engine::Value toValue() const;
};

}  // namespace protocol
