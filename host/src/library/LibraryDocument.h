#pragma once
// A library scan document as the index reads it, each entry held on its own:
// as a record (protocol::LibraryEntry) when it has exactly the keys, order
// and value types the host writes, otherwise as the value it came as
// (LooseEntry). The stored file of 100,000 entries is read from its JSON
// text into records, a fraction of the memory a tree of values takes, and
// every entry, record or loose, is written back to the very bytes and text
// its map would give. The bridge makes a document of a channel's value.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/StandardCodec.h"
#include "host/src/library/LooseEntry.h"
#include "protocol/LibraryEntry.h"

namespace bnhost::library {

using StoredEntry = std::variant<protocol::LibraryEntry, LooseEntry>;

// A record when `entry` has exactly the keys, order and kinds of value the
// host writes, otherwise the value kept as it is.
StoredEntry storedEntryOf(LooseValue entry);
// One entry's map as the codec writes it (a record's as toValue() gives it).
void encodeEntryTo(engine::Bytes& out, const StoredEntry& entry);

// A document's own keys, each read once into a field: empty when missing or
// of another type.
struct DocumentHead {
    std::optional<std::int64_t> version;                          // "version", when an integer
    std::optional<LooseValue> scannedAt;                          // "scannedAt" as it was given
    bool groupsGiven = false;                                     // whether "groups" is there at all
    std::optional<std::vector<std::vector<std::string>>> groups;  // when a list of lists of texts
    std::optional<bool> duplicatesChecked;
    std::optional<std::int64_t> skipped;  // when an integer
    std::optional<bool> complete;

    bool operator==(const DocumentHead&) const = default;
    static DocumentHead of(const LooseValue& document);
};

struct LibraryDocument {
    DocumentHead head;
    // The entries in order; nullopt when "entries" is missing or no list.
    std::optional<std::vector<StoredEntry>> entries;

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
    LooseValue scannedAt;  // as it was given
    bool duplicatesChecked = false;
    std::int64_t skipped = 0;
    bool complete = false;

    // The document map's JSON text, keys in protocol::library_scan_key
    // order; nullopt for what JSON cannot hold (LooseEntry).
    std::optional<std::string> json() const;
    // The document map as the codec writes it.
    void encodeTo(engine::Bytes& out) const;
    // A little more than encodeTo writes, so one buffer takes it all.
    std::size_t encodedSizeHint() const;
};

}  // namespace bnhost::library
