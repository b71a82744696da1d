#pragma once
// A library scan document as the index reads it, each entry held on its own:
// as a record (protocol::LibraryEntry) when it has exactly the keys, order
// and value types the host writes, otherwise as the map it came as. The
// stored file of 100,000 entries is read from its JSON text into records, a
// fraction of the memory a tree of values takes, and every entry, record or
// map, is encoded back to the very bytes its map would give.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/Value.h"
#include "protocol/LibraryEntry.h"

namespace bnhost::library {

using StoredEntry = std::variant<protocol::LibraryEntry, engine::Value>;

// One entry's map (a record's as toValue() gives it).
engine::Value entryValue(const StoredEntry& entry);

// A document's own keys, each read once into a field: empty when missing or
// of another type.
struct DocumentHead {
    std::optional<std::int64_t> version;                          // "version", when an integer
    std::optional<engine::Value> scannedAt;                       // "scannedAt" as it was given
    bool groupsGiven = false;                                     // whether "groups" is there at all
    std::optional<std::vector<std::vector<std::string>>> groups;  // when a list of lists of texts
    std::optional<bool> duplicatesChecked;
    std::optional<std::int64_t> skipped;  // when an integer
    std::optional<bool> complete;

    bool operator==(const DocumentHead&) const = default;
    static DocumentHead of(const engine::Value& document);
};

struct LibraryDocument {
    DocumentHead head;
    // The entries in order; nullopt when "entries" is missing or no list.
    std::optional<std::vector<StoredEntry>> entries;

    // The entries are shared with `document`, not copied.
    static LibraryDocument fromValue(const engine::Value& document);
    // The document of JSON text, as decodeJson would read it (a key given
    // twice keeps its first place and its last value); nullopt when the text
    // is not JSON, is nested deeper than bn::kMaxJsonNesting or is not an
    // object.
    static std::optional<LibraryDocument> fromJson(std::string_view text);
};

// A document as the index filter returns it.
struct CheckedLibrary {
    std::vector<StoredEntry> entries;
    std::vector<std::vector<std::string>> groups;
    engine::Value scannedAt;  // as it was given
    bool duplicatesChecked = false;
    std::int64_t skipped = 0;
    bool complete = false;

    // The document map, keys in protocol::library_scan_key order.
    engine::Value toValue() const;
    // The bytes encode(toValue()) gives, written without building it.
    void encodeTo(engine::Bytes& out) const;
    // A little more than encodeTo writes, so one buffer takes it all.
    std::size_t encodedSizeHint() const;
};

}  // namespace bnhost::library
