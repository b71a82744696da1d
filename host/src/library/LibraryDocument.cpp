/*
 * Turns a library scan, given as JSON text or as a ready value, into a head of document fields and
 * a list of entries, and writes a checked scan back out. For text, the parser's events drive a
 * stack of open containers; an item of the top "entries" list starts as a record and falls back to
 * a map at the first key or value that does not fit. The finished list is kept apart from the root
 * value, from which the head is then read. On the way out, the value form and the direct encoding
 * have to list the same keys in the same order.
 */
#include "host/src/library/LibraryDocument.h"

#include <array>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "base/JsonNesting.h"
#include "engine/StandardCodec.h"

namespace bnhost::library {

namespace {

using Json = nlohmann::ordered_json;
namespace key = protocol::entry_key;

// The keys of an entry in the order the host writes them, and the kind of
// value each takes; "opened" may be left out.
enum class Field { text, integer, flag };
struct EntryKey {
    const char* name;
    Field field;
};
// Positions in this table are used as numbers: string() and take() pick the record field by index
// (3 is bytes, 12 is canTrash), so moving or adding a key means changing both. OpenEntry::prefix()
// also needs LibraryEntry::toValue() to write its keys in this order.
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
// The index of key::opened above; key() steps over it when another key comes in its place.
constexpr std::size_t kOpened = 9;

// A map that finds its keys fast once it grows past a handful.
struct OpenMap {
    engine::Map map;
    std::size_t slot = 0;  // the item the next value goes to
    std::unordered_map<std::string, std::size_t> index;

    // Points `slot` at the item for `name`, adding one with an empty value when the key is new.
    // The value itself arrives with a later event and is stored by put().
    void key(std::string&& name)
    {
        // Up to 32 keys are compared one by one. The 33rd key finds the index empty and fills it
        // from the 32 items already there; from then on each new key is added to both the index
        // and the map.
        constexpr std::size_t kScanned = 32;
        if (map.size() < kScanned) {
            for (std::size_t i = 0; i < map.size(); ++i)
                if (*map[i].first.asString() == name) {
                    slot = i;
                    return;
                }
        } else {
            if (index.empty())
                for (std::size_t i = 0; i < map.size(); ++i)
                    index.emplace(*map[i].first.asString(), i);
            if (const auto found = index.find(name); found != index.end()) {
                slot = found->second;
                return;
            }
            index.emplace(name, map.size());
        }
        // A key given twice keeps its first place; its last value wins.
        slot = map.size();
        // The name is moved away here, so the index above has to take its copy first.
        map.emplace_back(engine::Value(std::move(name)), engine::Value());
    }
};

// An entry read as a record while its keys come in the host's order.
struct OpenEntry {
    protocol::LibraryEntry entry;
    std::size_t next = 0;      // the index in kEntryKeys of the next key expected
    // Differs from `next` once "opened" is left out: after "area" `next` is 15 and `accepted` is
    // 14.
    std::size_t accepted = 0;  // keys taken so far
    bool keyed = false;        // the key `next` was read; its value comes next

    // The keys taken so far as the map they make.
    engine::Map prefix() const
    {
        // The record gives all its keys, including those not read yet, and the cut to `accepted`
        // drops them. This holds only if an unset `opened` is left out by toValue(); otherwise the
        // cut would fall one key off.
        engine::Map all = *entry.toValue().asMap();
        all.resize(accepted);
        return all;
    }
};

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

    bool null() { return scalar(engine::Value()); }
    bool boolean(bool b) { return scalar(engine::Value(b)); }
    bool number_integer(number_integer_t n) { return scalar(engine::Value::integer(n)); }
    bool number_unsigned(number_unsigned_t n)
    {
        // The parser reports whole numbers without a minus sign here. Up to 9223372036854775807
        // they stay integers; 9223372036854775808 no longer fits and becomes a double.
        if (n <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return scalar(engine::Value::integer(static_cast<std::int64_t>(n)));
        return scalar(engine::Value(static_cast<double>(n)));
    }
    bool number_float(number_float_t d, const string_t&) { return scalar(engine::Value(d)); }
    bool string(string_t& s)
    {
        // A text expected by the record is moved straight into its field without a Value in
        // between. With any other frame, or when the key wants a number or flag, it goes the
        // general way through scalar().
        if (auto* open = top<OpenEntry>(); open && open->keyed && kEntryKeys[open->next].field == Field::text) {
            std::string& slot = open->next == 0   ? open->entry.root
                                : open->next == 1 ? open->entry.path
                                : open->next == 2 ? open->entry.name
                                : open->next == 4 ? open->entry.identity
                                : open->next == 5 ? open->entry.stamp
                                : open->next == 6 ? open->entry.fileId
                                                  : open->entry.area;
            slot = std::move(s);
            accept(*open);
            return true;
        }
        return scalar(engine::Value(std::move(s)));
    }
    bool binary(binary_t&) { return false; }
    // Returning false makes sax_parse() return false, which fromJson() turns into nullopt.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool start_object(std::size_t)
    {
        // An "entries" key given again with an object as its value overrides an earlier list, so
        // the list read before is dropped.
        const bool entries = std::exchange(entriesNext_, false);
        if (entries)
            entries_.reset();
        if (auto* list = top<EntryList>(); list) {
            frames_.emplace_back(OpenEntry{});
            return true;
        }
        // No key of a record takes an object, so the entry becomes a map first. This has to come
        // before the new frame is pushed, because toMap() replaces the last frame.
        if (auto* open = top<OpenEntry>())
            toMap(*open);
        frames_.emplace_back(OpenMap{});
        return true;
    }

    bool key(string_t& name)
    {
        if (auto* open = top<OpenEntry>()) {
            // After "modified" `next` is 9. If "app" comes instead of "opened", `next` goes to 10
            // and "app" matches there, so the entry stays a record.
            if (open->next == kOpened && name != key::opened)
                ++open->next;
            if (open->next < kEntryKeys.size() && name == kEntryKeys[open->next].name) {
                open->keyed = true;
                return true;
            }
            // Reached by a key out of order, an unknown one, or an extra one after "area". The map
            // then takes this key like any other, so a repeated one overwrites its earlier value.
            toMap(*open);
        }
        // Looked up again because toMap() has put a new OpenMap where the entry was; `open` must
        // not be used after it.
        auto* map = top<OpenMap>();
        if (!map)
            return false;
        // With one open frame the key belongs to the document itself; an "entries" key deeper down
        // is plain data. The comparison has to come before `name` is moved.
        entriesNext_ = frames_.size() == 1 && name == protocol::library_scan_key::entries;
        map->key(std::move(name));
        return true;
    }

    bool end_object()
    {
        if (auto* open = top<OpenEntry>()) {
            // Past the end of the table, every key has been read, except that "opened" may have
            // been passed over.
            if (open->next >= kEntryKeys.size()) {
                // The record is moved out before pop_back(), which destroys the frame `open`
                // points into. The frame below is an EntryList, since start_object() opens an
                // entry only on top of one.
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
        engine::Value done(std::move(map->map));
        frames_.pop_back();
        return put(std::move(done));
    }

    bool start_array(std::size_t)
    {
        const bool entries = std::exchange(entriesNext_, false);
        if (auto* open = top<OpenEntry>())
            toMap(*open);
        // An empty list is stored under the key, so the root map keeps the key in its place. The
        // items gather in their own frame and end_array() hands them to entries_, where an empty
        // list still counts as given.
        if (entries) {
            // The list itself stays out of the head; its items are read here.
            put(engine::Value(engine::List{}));
            frames_.emplace_back(EntryList{});
            return true;
        }
        frames_.emplace_back(engine::List{});
        return true;
    }

    bool end_array()
    {
        if (auto* list = top<EntryList>()) {
            entries_ = std::move(list->entries);
            frames_.pop_back();
            return true;
        }
        auto* list = top<engine::List>();
        if (!list)
            return false;
        engine::Value done(std::move(*list));
        frames_.pop_back();
        return put(std::move(done));
    }

    std::optional<LibraryDocument> document()
    {
        // An open frame means the text did not finish, and a root that is a list or a single value
        // is no document.
        if (!frames_.empty() || !root_.isMap())
            return std::nullopt;
        return LibraryDocument{DocumentHead::of(root_), std::move(entries_)};
    }

private:
    using Frame = std::variant<OpenMap, engine::List, EntryList, OpenEntry>;

    // The last frame when it holds a T, else null. The pointer goes into frames_, so a push, a pop
    // or toMap() makes it stale.
    template <typename T>
    T* top()
    {
        return frames_.empty() ? nullptr : std::get_if<T>(&frames_.back());
    }

    // Shared way for single values: an open record gets the first chance, and if it refuses, the
    // entry becomes a map and put() stores the value under the key that toMap() carried over.
    bool scalar(engine::Value value)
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

    static void accept(OpenEntry& open)
    {
        open.keyed = false;
        ++open.accepted;
        ++open.next;
    }

    // The value of the key just read into the record, when it is of its
    // kind (texts are taken by string()).
    static bool take(OpenEntry& open, const engine::Value& value)
    {
        if (!open.keyed)
            return false;
        protocol::LibraryEntry& e = open.entry;
        switch (kEntryKeys[open.next].field) {
        // Texts never get this far for a text key, so the value here is of another kind and the
        // entry has to become a map.
        case Field::text:
            return false;
        case Field::integer: {
            const std::optional<std::int64_t> n = value.asInt();
            if (!n)
                return false;
            // The slot is chosen only after the value has proved to be an integer, because
            // emplace() sets `opened`, and a refused value must leave the record as it was.
            std::int64_t& slot = open.next == 3   ? e.bytes
                                 : open.next == 7 ? e.created
                                 : open.next == 8 ? e.modified
                                 : open.next == 9 ? e.opened.emplace()
                                                  : e.links;
            slot = *n;
            break;
        }
        case Field::flag: {
            const std::optional<bool> b = value.asBool();
            if (!b)
                return false;
            bool& slot = open.next == 10 ? e.app : open.next == 12 ? e.canTrash : e.complete;
            slot = *b;
            break;
        }
        }
        accept(open);
        return true;
    }

    // An entry that does not read as a record goes on as a map: the keys
    // taken so far, and the key whose value comes next when one was read.
    void toMap(OpenEntry& open)
    {
        // Built in a local first: prefix() and the key name are read from `open`, which lives in
        // the very frame that the assignment below overwrites.
        OpenMap map;
        map.map = open.prefix();
        if (open.keyed)
            map.key(kEntryKeys[open.next].name);
        frames_.back() = std::move(map);
    }

    // Stores a finished value in the container it belongs to: as the root when nothing is open, at
    // the current key of a map, or at the end of a list. False stops the parse.
    bool put(engine::Value value)
    {
        if (frames_.empty()) {
            root_ = std::move(value);
            return true;
        }
        if (auto* map = top<OpenMap>()) {
            if (map->slot >= map->map.size())
                return false;
            map->map[map->slot].second = std::move(value);
            return true;
        }
        if (auto* list = top<engine::List>()) {
            list->push_back(std::move(value));
            return true;
        }
        // Items of "entries" that are no objects, and entries that fell back to maps, are kept
        // here as plain values in their place among the records.
        if (auto* entries = top<EntryList>()) {
            entries->entries.emplace_back(std::move(value));
            return true;
        }
        return false;
    }

    std::vector<Frame> frames_;
    engine::Value root_;
    // Stays empty when no "entries" list was read or a later "entries" value was no list.
    std::optional<std::vector<StoredEntry>> entries_;
    // True only from the top map's "entries" key to the first event of its value, which clears it.
    bool entriesNext_ = false;
};

// A list of lists of texts; nullopt for anything else.
std::optional<std::vector<std::vector<std::string>>> textLists(const engine::Value& value)
{
    const engine::List* list = value.asList();
    if (!list)
        return std::nullopt;
    std::vector<std::vector<std::string>> lists;
    lists.reserve(list->size());
    // One wrong item rejects the whole value: [["a","b"],[1]] gives nullopt, while an empty list
    // gives an empty result.
    for (const engine::Value& item : *list) {
        const engine::List* texts = item.asList();
        if (!texts)
            return std::nullopt;
        std::vector<std::string>& out = lists.emplace_back();
        out.reserve(texts->size());
        for (const engine::Value& text : *texts) {
            if (!text.isString())
                return std::nullopt;
            out.push_back(*text.asString());
        }
    }
    return lists;
}

}  // namespace

engine::Value entryValue(const StoredEntry& entry)
{
    if (const auto* record = std::get_if<protocol::LibraryEntry>(&entry))
        return record->toValue();
    return std::get<engine::Value>(entry);
}

DocumentHead DocumentHead::of(const engine::Value& document)
{
    namespace scan_key = protocol::library_scan_key;
    DocumentHead head;
    const auto flag = [&document](const char* key) {
        const engine::Value* value = document.find(key);
        return value ? value->asBool() : std::nullopt;
    };
    // isInt() is asked first, so only a value held as an integer counts; a missing key and a wrong
    // type both give nullopt.
    const auto integer = [&document](const char* key) {
        const engine::Value* value = document.find(key);
        return value && value->isInt() ? value->asInt() : std::nullopt;
    };
    head.version = integer(scan_key::version);
    if (const engine::Value* scannedAt = document.find(scan_key::scannedAt))
        head.scannedAt = *scannedAt;
    if (const engine::Value* groups = document.find(scan_key::groups)) {
        // Kept apart from `groups` so that LibraryIndex::check() can tell missing groups, which
        // are fine, from malformed ones, which turn "duplicatesChecked" off.
        head.groupsGiven = true;
        head.groups = textLists(*groups);
    }
    head.duplicatesChecked = flag(scan_key::duplicatesChecked);
    head.skipped = integer(scan_key::skipped);
    head.complete = flag(scan_key::complete);
    return head;
}

LibraryDocument LibraryDocument::fromValue(const engine::Value& document)
{
    LibraryDocument result{DocumentHead::of(document), std::nullopt};
    const engine::Value* entries = document.find(protocol::library_scan_key::entries);
    // Unlike fromJson(), this keeps every item as a value, even one that would fit a record. An
    // empty list still sets `entries`; a missing one leaves it nullopt.
    if (const engine::List* list = entries ? entries->asList() : nullptr) {
        result.entries.emplace();
        result.entries->reserve(list->size());
        for (const engine::Value& entry : *list)
            result.entries->emplace_back(entry);
    }
    return result;
}

std::optional<LibraryDocument> LibraryDocument::fromJson(std::string_view text)
{
    // Checked before parsing, so text nested too deeply builds no frames or values at all.
    if (!bn::jsonNestingWithin(text, bn::kMaxJsonNesting))
        return std::nullopt;
    DocumentBuilder builder;
    try {
        if (!Json::sax_parse(text.begin(), text.end(), &builder))
            return std::nullopt;
    } catch (const std::exception&) {
        // An exception out of the builder, such as a failed allocation, counts as an unreadable
        // document too.
        return std::nullopt;
    }
    return builder.document();
}

engine::Value CheckedLibrary::toValue() const
{
    namespace scan_key = protocol::library_scan_key;
    engine::List list;
    list.reserve(entries.size());
    for (const StoredEntry& entry : entries)
        list.push_back(entryValue(entry));
    engine::List groupList;
    groupList.reserve(groups.size());
    for (const auto& group : groups)
        groupList.emplace_back(engine::List(group.begin(), group.end()));
    // The version written is the host's own constant. A key added or moved here needs the same
    // change in encodeTo(), including its count of 7.
    return engine::Map{
        {scan_key::version, engine::Value::integer(protocol::kLibraryScanVersion)},
        {scan_key::entries, std::move(list)},
        {scan_key::groups, std::move(groupList)},
        {scan_key::scannedAt, scannedAt},
        {scan_key::duplicatesChecked, duplicatesChecked},
        {scan_key::skipped, engine::Value::integer(skipped)},
        {scan_key::complete, complete},
    };
}

std::size_t CheckedLibrary::encodedSizeHint() const
{
    // The keys, sizes, numbers and flags of an entry take under 256 bytes
    // besides its texts; a map entry is counted by its encoding.
    std::size_t size = 4096;
    // A record whose texts come to 100 bytes adds 356. A map entry is encoded once just to be
    // measured and again by encodeTo().
    for (const StoredEntry& entry : entries) {
        if (const auto* e = std::get_if<protocol::LibraryEntry>(&entry))
            size += 256 + e->root.size() + e->path.size() + e->name.size() + e->identity.size() + e->stamp.size()
                    + e->fileId.size() + e->area.size();
        else
            size += engine::encode(std::get<engine::Value>(entry)).size();
    }
    for (const auto& group : groups)
        for (const std::string& path : group)
            size += 8 + path.size();
    return size;
}

void CheckedLibrary::encodeTo(engine::Bytes& out) const
{
    namespace scan_key = protocol::library_scan_key;
    // Headers go out before their contents, so this count must equal the number of key and value
    // pairs written below, just as each list header must match its loop.
    engine::encodeMapHeader(out, 7);
    engine::encodeText(out, scan_key::version);
    engine::encodeInteger(out, protocol::kLibraryScanVersion);
    engine::encodeText(out, scan_key::entries);
    engine::encodeListHeader(out, entries.size());
    for (const StoredEntry& entry : entries) {
        if (const auto* record = std::get_if<protocol::LibraryEntry>(&entry))
            record->encodeTo(out);
        else
            engine::encodeTo(out, std::get<engine::Value>(entry));
    }
    engine::encodeText(out, scan_key::groups);
    engine::encodeListHeader(out, groups.size());
    for (const auto& group : groups) {
        engine::encodeListHeader(out, group.size());
        for (const std::string& path : group)
            engine::encodeText(out, path);
    }
    engine::encodeText(out, scan_key::scannedAt);
    engine::encodeTo(out, scannedAt);
    engine::encodeText(out, scan_key::duplicatesChecked);
    engine::encodeBool(out, duplicatesChecked);
    engine::encodeText(out, scan_key::skipped);
    engine::encodeInteger(out, skipped);
    engine::encodeText(out, scan_key::complete);
    engine::encodeBool(out, complete);
}

}  // namespace bnhost::library
