#include "host/src/library/LibraryDocument.h"

#include <array>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "base/JsonNesting.h"
#include "host/src/folders/ScanJson.h"
#include "host/src/library/LibraryJson.h"

namespace bnhost::library {

namespace {

using Json = LooseValue;
namespace key = protocol::entry_key;

// The keys of an entry in the order the host writes them, and the kind of
// value each takes; "opened" may be left out.
enum class Field { text, integer, flag };
struct EntryKey {
    const char* name;
    Field field;
};
constexpr std::array<EntryKey, 15> kEntryKeys{{
    {key::root, Field::text},
    {key::path, Field::text},
    {key::name, Field::text},
    {key::bytes, Field::integer},
    {key::identity, Field::text},
    {key::stamp, Field::text},
    {key::fileId, Field::text},
    {key::created, Field::integer},
    {key::modified, Field::integer},
    {key::opened, Field::integer},
    {key::app, Field::flag},
    {key::links, Field::integer},
    {key::canTrash, Field::flag},
    {key::complete, Field::flag},
    {key::area, Field::text},
}};
constexpr std::size_t kOpened = 9;

// A map that finds its keys fast once it grows past a handful.
struct OpenMap {
    Json::object_t map;
    std::size_t slot = 0;  // the item the next value goes to
    std::unordered_map<std::string, std::size_t> index;

    void key(std::string&& name)
    {
        constexpr std::size_t kScanned = 32;
        if (map.size() < kScanned) {
            for (std::size_t i = 0; i < map.size(); ++i)
                if (map.begin()[static_cast<std::ptrdiff_t>(i)].first == name) {
                    slot = i;
                    return;
                }
        } else {
            if (index.empty())
                for (std::size_t i = 0; i < map.size(); ++i)
                    index.emplace(map.begin()[static_cast<std::ptrdiff_t>(i)].first, i);
            if (const auto found = index.find(name); found != index.end()) {
                slot = found->second;
                return;
            }
            index.emplace(name, map.size());
        }
        // A key given twice keeps its first place; its last value wins.
        slot = map.size();
        map.emplace_back(std::move(name), Json());
    }
};

struct OpenList {
    Json list = Json::array();
};

// An entry read as a record while its keys come in the host's order.
struct OpenEntry {
    protocol::LibraryEntry entry;
    std::size_t next = 0;      // the index in kEntryKeys of the next key expected
    std::size_t accepted = 0;  // keys taken so far
    bool keyed = false;        // the key `next` was read; its value comes next

    // The keys taken so far as the map they make.
    Json::object_t prefix() const
    {
        Json::object_t taken;
        entry.forEachField([&](const char* name, const auto& value) {
            if (taken.size() < accepted)
                taken.emplace_back(name, Json(value));
        });
        return taken;
    }
};

// The text field the key just read names.
std::string& textSlot(OpenEntry& open)
{
    protocol::LibraryEntry& e = open.entry;
    return open.next == 0   ? e.root
           : open.next == 1 ? e.path
           : open.next == 2 ? e.name
           : open.next == 4 ? e.identity
           : open.next == 5 ? e.stamp
           : open.next == 6 ? e.fileId
                            : e.area;
}

void accept(OpenEntry& open)
{
    open.keyed = false;
    ++open.accepted;
    ++open.next;
}

// The value of the key just read into the record, when it is of its
// kind (texts are taken by string()).
bool take(OpenEntry& open, const Json& value)
{
    if (!open.keyed)
        return false;
    protocol::LibraryEntry& e = open.entry;
    switch (kEntryKeys[open.next].field) {
    case Field::text:
        return false;
    case Field::integer: {
        if (!value.is_number_integer())
            return false;
        std::int64_t& slot = open.next == 3   ? e.bytes
                             : open.next == 7 ? e.created
                             : open.next == 8 ? e.modified
                             : open.next == 9 ? e.opened.emplace()
                                              : e.links;
        slot = value.get<std::int64_t>();
        break;
    }
    case Field::flag: {
        if (!value.is_boolean())
            return false;
        bool& slot = open.next == 10 ? e.app : open.next == 12 ? e.canTrash : e.complete;
        slot = value.get<bool>();
        break;
    }
    }
    accept(open);
    return true;
}

struct EntryList {
    std::vector<StoredEntry> entries;
};

// The JSON events built into the document: a generic value everywhere but
// in the items of the top map's "entries" list.
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return scalar(Json()); }
    bool boolean(bool b) { return scalar(Json(b)); }
    bool number_integer(number_integer_t n) { return scalar(Json(n)); }
    bool number_unsigned(number_unsigned_t n)
    {
        if (n <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return scalar(Json(static_cast<std::int64_t>(n)));
        return scalar(Json(static_cast<double>(n)));
    }
    bool number_float(number_float_t d, const string_t&) { return scalar(Json(d)); }
    bool string(string_t& s)
    {
        if (auto* open = top<OpenEntry>(); open && open->keyed && kEntryKeys[open->next].field == Field::text) {
            textSlot(*open) = std::move(s);
            accept(*open);
            return true;
        }
        return scalar(Json(std::move(s)));
    }
    bool binary(binary_t&) { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool start_object(std::size_t)
    {
        const bool entries = std::exchange(entriesNext_, false);
        if (entries)
            entries_.reset();
        if (auto* list = top<EntryList>(); list) {
            frames_.emplace_back(OpenEntry{});
            return true;
        }
        if (auto* open = top<OpenEntry>())
            toMap(*open);
        frames_.emplace_back(OpenMap{});
        return true;
    }

    bool key(string_t& name)
    {
        if (auto* open = top<OpenEntry>()) {
            if (open->next == kOpened && name != key::opened)
                ++open->next;
            if (open->next < kEntryKeys.size() && name == kEntryKeys[open->next].name) {
                open->keyed = true;
                return true;
            }
            toMap(*open);
        }
        auto* map = top<OpenMap>();
        if (!map)
            return false;
        entriesNext_ = frames_.size() == 1 && name == protocol::library_scan_key::entries;
        map->key(std::move(name));
        return true;
    }

    bool end_object()
    {
        if (auto* open = top<OpenEntry>()) {
            if (open->next >= kEntryKeys.size()) {
                StoredEntry done(std::move(open->entry));
                frames_.pop_back();
                std::get<EntryList>(frames_.back()).entries.push_back(std::move(done));
                return true;
            }
            // Keys left out: kept as the map it is.
            toMap(*open);
        }
        auto* map = top<OpenMap>();
        if (!map)
            return false;
        Json done = Json::object();
        done.get_ref<Json::object_t&>() = std::move(map->map);
        frames_.pop_back();
        return put(std::move(done));
    }

    bool start_array(std::size_t)
    {
        const bool entries = std::exchange(entriesNext_, false);
        if (auto* open = top<OpenEntry>())
            toMap(*open);
        if (entries) {
            // The list itself stays out of the head; its items are read here.
            put(Json::array());
            frames_.emplace_back(EntryList{});
            return true;
        }
        frames_.emplace_back(OpenList{});
        return true;
    }

    bool end_array()
    {
        if (auto* list = top<EntryList>()) {
            entries_ = std::move(list->entries);
            frames_.pop_back();
            return true;
        }
        auto* list = top<OpenList>();
        if (!list)
            return false;
        Json done = std::move(list->list);
        frames_.pop_back();
        return put(std::move(done));
    }

    std::optional<LibraryDocument> document()
    {
        if (!frames_.empty() || !root_.is_object())
            return std::nullopt;
        return LibraryDocument{DocumentHead::of(root_), std::move(entries_)};
    }

private:
    using Frame = std::variant<OpenMap, OpenList, EntryList, OpenEntry>;

    template <typename T>
    T* top()
    {
        return frames_.empty() ? nullptr : std::get_if<T>(&frames_.back());
    }

    bool scalar(Json value)
    {
        if (std::exchange(entriesNext_, false))
            entries_.reset();
        if (auto* open = top<OpenEntry>()) {
            if (take(*open, value))
                return true;
            toMap(*open);
        }
        return put(std::move(value));
    }

    // An entry that does not read as a record goes on as a map: the keys
    // taken so far, and the key whose value comes next when one was read.
    void toMap(OpenEntry& open)
    {
        OpenMap map;
        map.map = open.prefix();
        if (open.keyed)
            map.key(kEntryKeys[open.next].name);
        frames_.back() = std::move(map);
    }

    bool put(Json value)
    {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        if (auto* map = top<OpenMap>()) {
            if (map->slot >= map->map.size())
                return false;
            map->map.begin()[static_cast<std::ptrdiff_t>(map->slot)].second = std::move(value);
            return true;
        }
        if (auto* list = top<OpenList>()) {
            list->list.push_back(std::move(value));
            return true;
        }
        if (auto* entries = top<EntryList>()) {
            entries->entries.emplace_back(LooseEntry{std::move(value)});
            return true;
        }
        return false;
    }

    std::vector<Frame> frames_;
    Json root_;
    std::optional<std::vector<StoredEntry>> entries_;
    bool entriesNext_ = false;
};

// A list of lists of texts; nullopt for anything else.
std::optional<std::vector<std::vector<std::string>>> textLists(const Json& value)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<std::vector<std::string>> lists;
    lists.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_array())
            return std::nullopt;
        std::vector<std::string>& out = lists.emplace_back();
        out.reserve(item.size());
        for (const Json& text : item) {
            if (!text.is_string())
                return std::nullopt;
            out.push_back(text.get<std::string>());
        }
    }
    return lists;
}

// The record an entry map of exactly the host's keys, order and kinds of
// value makes; nullopt for any other value.
std::optional<protocol::LibraryEntry> recordOf(const Json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    OpenEntry open;
    for (const auto& [name, value] : entry.items()) {
        if (open.next == kOpened && name != key::opened)
            ++open.next;
        if (open.next >= kEntryKeys.size() || name != kEntryKeys[open.next].name)
            return std::nullopt;
        open.keyed = true;
        if (kEntryKeys[open.next].field == Field::text) {
            if (!value.is_string())
                return std::nullopt;
            textSlot(open) = value.get<std::string>();
            accept(open);
        } else if (!take(open, value)) {
            return std::nullopt;
        }
    }
    if (open.next < kEntryKeys.size())
        return std::nullopt;
    return std::move(open.entry);
}

// The depth of an entry map in the document's JSON text.
constexpr int kEntryDepth = 2;

void appendKey(std::string& out, const char* name, bool first = false)
{
    if (!first)
        out.push_back(',');
    out.push_back('"');
    out += name;
    out += "\":";
}

}  // namespace

StoredEntry storedEntryOf(LooseValue entry)
{
    if (std::optional<protocol::LibraryEntry> record = recordOf(entry))
        return std::move(*record);
    return LooseEntry{std::move(entry)};
}

void encodeEntryTo(engine::Bytes& out, const StoredEntry& entry)
{
    if (const auto* record = std::get_if<protocol::LibraryEntry>(&entry))
        record->encodeTo(out);
    else
        encodeLoose(out, std::get<LooseEntry>(entry).value);
}

DocumentHead DocumentHead::of(const Json& document)
{
    namespace scan_key = protocol::library_scan_key;
    DocumentHead head;
    const auto find = [&document](const char* key) -> const Json* {
        const auto found = document.find(key);
        return found == document.end() ? nullptr : &*found;
    };
    const auto flag = [&find](const char* key) {
        const Json* value = find(key);
        return value && value->is_boolean() ? std::optional<bool>(value->get<bool>()) : std::nullopt;
    };
    const auto integer = [&find](const char* key) {
        const Json* value = find(key);
        return value && value->is_number_integer() ? std::optional<std::int64_t>(value->get<std::int64_t>())
                                                   : std::nullopt;
    };
    head.version = integer(scan_key::version);
    if (const Json* scannedAt = find(scan_key::scannedAt))
        head.scannedAt = *scannedAt;
    if (const Json* groups = find(scan_key::groups)) {
        head.groupsGiven = true;
        head.groups = textLists(*groups);
    }
    head.duplicatesChecked = flag(scan_key::duplicatesChecked);
    head.skipped = integer(scan_key::skipped);
    head.complete = flag(scan_key::complete);
    return head;
}

std::optional<LibraryDocument> LibraryDocument::fromJson(std::string_view text)
{
    if (!bn::jsonNestingWithin(text, bn::kMaxJsonNesting))
        return std::nullopt;
    DocumentBuilder builder;
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return builder.document();
}

std::optional<std::string> CheckedLibrary::json() const
{
    namespace scan_key = protocol::library_scan_key;
    std::string out;
    out.reserve(encodedSizeHint());
    out.push_back('{');
    appendKey(out, scan_key::version, true);
    out += std::to_string(protocol::kLibraryScanVersion);
    appendKey(out, scan_key::entries);
    out.push_back('[');
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            out.push_back(',');
        const auto* record = std::get_if<protocol::LibraryEntry>(&entries[i]);
        if (record ? !appendEntryJson(out, *record)
                   : !appendLooseJson(out, std::get<LooseEntry>(entries[i]).value, bn::kMaxJsonNesting - kEntryDepth))
            return std::nullopt;
    }
    out += "]";
    appendKey(out, scan_key::groups);
    out.push_back('[');
    for (std::size_t g = 0; g < groups.size(); ++g) {
        out += g > 0 ? ",[" : "[";
        for (std::size_t i = 0; i < groups[g].size(); ++i) {
            if (i > 0)
                out.push_back(',');
            if (!appendJsonText(out, groups[g][i]))
                return std::nullopt;
        }
        out.push_back(']');
    }
    out.push_back(']');
    appendKey(out, scan_key::scannedAt);
    if (!appendLooseJson(out, scannedAt, bn::kMaxJsonNesting - 1))
        return std::nullopt;
    appendKey(out, scan_key::duplicatesChecked);
    out += duplicatesChecked ? "true" : "false";
    appendKey(out, scan_key::skipped);
    out += std::to_string(skipped);
    appendKey(out, scan_key::complete);
    out += complete ? "true" : "false";
    out.push_back('}');
    return out;
}

std::size_t CheckedLibrary::encodedSizeHint() const
{
    // The keys, sizes, numbers and flags of an entry take under 256 bytes
    // besides its texts; a loose entry is counted by its encoding.
    std::size_t size = 4096;
    for (const StoredEntry& entry : entries) {
        if (const auto* e = std::get_if<protocol::LibraryEntry>(&entry)) {
            size += 256 + e->root.size() + e->path.size() + e->name.size() + e->identity.size() + e->stamp.size()
                    + e->fileId.size() + e->area.size();
        } else {
            engine::Bytes encoded;
            encodeEntryTo(encoded, entry);
            size += encoded.size();
        }
    }
    for (const auto& group : groups)
        for (const std::string& path : group)
            size += 8 + path.size();
    return size;
}

void CheckedLibrary::encodeTo(engine::Bytes& out) const
{
    namespace scan_key = protocol::library_scan_key;
    engine::encodeMapHeader(out, 7);
    engine::encodeText(out, scan_key::version);
    engine::encodeInteger(out, protocol::kLibraryScanVersion);
    engine::encodeText(out, scan_key::entries);
    engine::encodeListHeader(out, entries.size());
    for (const StoredEntry& entry : entries)
        encodeEntryTo(out, entry);
    engine::encodeText(out, scan_key::groups);
    engine::encodeListHeader(out, groups.size());
    for (const auto& group : groups) {
        engine::encodeListHeader(out, group.size());
        for (const std::string& path : group)
            engine::encodeText(out, path);
    }
    engine::encodeText(out, scan_key::scannedAt);
    encodeLoose(out, scannedAt);
    engine::encodeText(out, scan_key::duplicatesChecked);
    engine::encodeBool(out, duplicatesChecked);
    engine::encodeText(out, scan_key::skipped);
    engine::encodeInteger(out, skipped);
    engine::encodeText(out, scan_key::complete);
    engine::encodeBool(out, complete);
}

}  // namespace bnhost::library
