/*
 * Writes library entries and scan documents as engine values or encoded bytes, and reads entries
 * back from values. Both forms come from the same field walks, which call a visitor with a key and
 * its value, so names and order cannot drift apart between them. Order matters because the entry
 * reader matches keys by position. LibraryScanRows encodes straight to bytes without building a
 * tree of values first.
 */
#include "protocol/LibraryEntry.h"

#include <type_traits>
#include <utility>

#include "engine/StandardCodec.h"

namespace protocol {

namespace {

// The slots of a scan document that the writer fills itself.
struct EntriesSlot {};
// Visitors pick the two slots out by type at compile time. The slots hold no data; the writer
// takes entries and groups from its own side.
struct GroupsSlot {};

// The map and the encoded bytes are both written from forEachField.
template <typename Put>
void eachField(const LibraryEntry& e, Put&& put)
{
    e.forEachField(std::forward<Put>(put));
}

// The keys of a scan document in library_scan_key order, the same way.
template <typename Put>
void eachScanField(Put&& put, std::int64_t scannedAt, bool duplicatesChecked, std::int64_t skipped, bool complete)
{
    put(library_scan_key::version, std::int64_t{kLibraryScanVersion});
    put(library_scan_key::entries, EntriesSlot{});
    put(library_scan_key::groups, GroupsSlot{});
    put(library_scan_key::scannedAt, scannedAt);
    put(library_scan_key::duplicatesChecked, duplicatesChecked);
    put(library_scan_key::skipped, skipped);
    put(library_scan_key::complete, complete);
}

// Runs a field walk with a visitor that only counts. An encoded map header needs its count before
// the first key, and counting the walk itself keeps the two equal; a scan document gives 7.
template <typename Fields>
std::size_t countOf(Fields&& fields)
{
    std::size_t count = 0;
    fields([&count](const char*, const auto&) { ++count; });
    return count;
}

// An integer, a bool or a text as the map holds it.
template <typename T>
engine::Value valueOf(const T& value)
{
    // A bool would convert to an integer without complaint, so it is told apart by type and kept
    // out of the integer branch.
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string>)
        return engine::Value(value);
    else
        return engine::Value::integer(value);
}

// The same written to bytes.
template <typename T>
void encodeScalar(engine::Bytes& out, const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        engine::encodeBool(out, value);
    else if constexpr (std::is_same_v<T, std::string>)
        engine::encodeText(out, value);
    else
        engine::encodeInteger(out, value);
}

}  // namespace

engine::Value LibraryEntry::toValue() const
{
    engine::Map map;
    map.reserve(15);
    eachField(*this, [&map](const char* key, const auto& value) { map.emplace_back(key, valueOf(value)); });
    return engine::Value(std::move(map));
}

void LibraryEntry::encodeTo(engine::Bytes& out) const
{
    engine::encodeMapHeader(out, countOf([this](auto&& put) { eachField(*this, put); }));
    eachField(*this, [&out](const char* key, const auto& value) {
        engine::encodeText(out, key);
        encodeScalar(out, value);
    });
}

std::optional<LibraryEntry> LibraryEntry::fromValue(const engine::Value& entry)
{
    const engine::Map* map = entry.asMap();
    constexpr std::size_t kAllKeys = 15;  // "opened" included
    // Only 14 or 15 keys pass, and the size alone decides whether "opened" is expected.
    if (!map || map->size() < kAllKeys - 1 || map->size() > kAllKeys)
        return std::nullopt;
    LibraryEntry record;
    // The optional has to hold a value before fieldsOf runs, so that the walk has a field to fill.
    // Its key is still checked by read like the others.
    if (map->size() == kAllKeys)
        record.opened.emplace();
    std::size_t at = 0;
    bool sound = true;
    // Compares the next map slot with the next field, so the right keys in another order are
    // refused. After a mismatch sound stays false and the remaining visits fill nothing.
    const auto read = [&](const char* key, auto& field) {
        using T = std::decay_t<decltype(field)>;
        const auto& [name, value] = (*map)[at++];
        const std::string* text = name.asString();
        if (!sound || !text || *text != key)
            return void(sound = false);
        if constexpr (std::is_same_v<T, std::string>) {
            sound = value.isString();
            if (sound)
                field = *value.asString();
        } else if constexpr (std::is_same_v<T, bool>) {
            sound = value.isBool();
            if (sound)
                field = *value.asBool();
        } else {
            const std::optional<std::int64_t> n = value.asInt();
            // The number must also be held in the type valueOf would choose for it; one kept in a
            // different integer type is refused even though asInt can read it.
            sound = n && valueOf(*n).type() == value.type();
            if (sound)
                field = *n;
        }
    };
    fieldsOf(record, read);
    return sound ? std::optional(std::move(record)) : std::nullopt;
}

engine::Value LibraryScanDocument::toValue() const
{
    engine::Map map;
    eachScanField(
        [&](const char* key, const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, EntriesSlot>) {
                map.emplace_back(key, entries);
            } else if constexpr (std::is_same_v<T, GroupsSlot>) {
                // Groups become a list of lists: two groups of 2 and 3 paths give an outer list of
                // 2 whose members have 2 and 3 texts.
                engine::List groupList;
                groupList.reserve(groups.size());
                for (const auto& group : groups) {
                    engine::List paths;
                    paths.reserve(group.size());
                    for (const auto& path : group)
                        paths.emplace_back(path);
                    groupList.emplace_back(std::move(paths));
                }
                map.emplace_back(key, std::move(groupList));
            } else {
                map.emplace_back(key, valueOf(value));
            }
        },
        scannedAt, duplicatesChecked, skipped, complete);
    return engine::Value(std::move(map));
}

engine::Bytes LibraryScanRows::encode() const
{
    // These rows go out as not yet checked for duplicates: the flag is fixed to false, and the
    // groups key is still written, with an empty list, so the document has the same keys as one
    // from LibraryScanDocument.
    const auto fields = [this](auto&& put) { eachScanField(put, scannedAt, false, skipped, complete); };
    // The exact size first, so the bytes are written into one buffer.
    std::size_t size = 0;
    {
        engine::Bytes probe;
        probe.reserve(4096);
        // Entries are encoded twice, here for their length and below into out. Clearing the probe
        // each time means it holds one entry at most.
        for (const LibraryEntry& entry : entries) {
            probe.clear();
            entry.encodeTo(probe);
            size += probe.size();
        }
    }
    engine::Bytes out;
    // The extra 256 bytes are meant for what lies outside the entries: headers, keys and the
    // remaining values.
    out.reserve(size + 256);
    engine::encodeMapHeader(out, countOf(fields));
    fields([&](const char* key, const auto& value) {
        using T = std::decay_t<decltype(value)>;
        engine::encodeText(out, key);
        if constexpr (std::is_same_v<T, EntriesSlot>) {
            engine::encodeListHeader(out, entries.size());
            for (const LibraryEntry& entry : entries)
                entry.encodeTo(out);
        } else if constexpr (std::is_same_v<T, GroupsSlot>) {
            engine::encodeListHeader(out, 0);
        } else {
            encodeScalar(out, value);
        }
    });
    return out;
}

}  // namespace protocol
