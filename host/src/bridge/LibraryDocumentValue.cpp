/*
 * Converts a channel value to the library's document: top-level keys other than the entries form
 * the head, and each entry becomes a typed record or a loose value. Loose conversion is all or
 * nothing, so one bad map deep inside fails the whole value around it. Entries keep their number
 * and order, because one that cannot be converted is stored as null instead of being left out.
 */
#include "host/src/bridge/LibraryDocumentValue.h"

#include <string_view>
#include <unordered_set>

namespace bnhost {

namespace {

using library::LooseValue;

// The value as the library holds what is not a record; nullopt for a map
// with a key that is not text or is given twice.
std::optional<LooseValue> looseOf(const engine::Value& value)
{
    switch (value.type()) {
    case engine::Value::Type::Null:
        return LooseValue();
    case engine::Value::Type::Bool:
        return LooseValue(*value.asBool());
    case engine::Value::Type::Int32:
    case engine::Value::Type::Int64:
        return LooseValue(*value.asInt());
    case engine::Value::Type::Double:
        return LooseValue(*value.asDouble());
    case engine::Value::Type::String:
        return LooseValue(*value.asString());
    case engine::Value::Type::Bytes:
        return LooseValue::binary(*value.asBytes());
    case engine::Value::Type::List: {
        LooseValue list = LooseValue::array();
        for (const engine::Value& item : *value.asList()) {
            std::optional<LooseValue> loose = looseOf(item);
            if (!loose)
                return std::nullopt;
            list.push_back(std::move(*loose));
        }
        return list;
    }
    case engine::Value::Type::Map: {
        LooseValue map = LooseValue::object();
        // Items are appended to the object's own storage, which keeps them in the order they came.
        // Appending does not look for an equal key, so `seen` has to.
        auto& items = map.get_ref<LooseValue::object_t&>();
        std::unordered_set<std::string_view> seen;
        for (const auto& [key, item] : *value.asMap()) {
            const std::string* name = key.asString();
            // The order of the tests matters: the name is checked for null before it is used, and
            // insert() reports false for a repeat. A map with "a" twice fails at the second "a".
            std::optional<LooseValue> loose = name && seen.insert(*name).second ? looseOf(item) : std::nullopt;
            if (!loose)
                return std::nullopt;
            items.emplace_back(*name, std::move(*loose));
        }
        return map;
    }
    }
    return std::nullopt;
}

// The document's own keys, each first one as it came, all but "entries".
LooseValue headOf(const engine::Map& document)
{
    LooseValue head = LooseValue::object();
    for (const auto& [key, item] : document) {
        const std::string* name = key.asString();
        // Milder than looseOf(): a key that is not text is skipped and a repeat is ignored, so "a"
        // as 1 and then "a" as 2 leaves 1 in the head.
        if (!name || *name == protocol::library_scan_key::entries || head.contains(*name))
            continue;
        // A value that cannot be converted becomes null, so its key still shows in the head.
        head[*name] = looseOf(item).value_or(LooseValue());
    }
    return head;
}

}  // namespace

library::LibraryDocument libraryDocumentOf(const engine::Value& document)
{
    library::LibraryDocument result;
    const engine::Map* map = document.asMap();
    if (!map)
        return result;
    result.head = library::DocumentHead::of(headOf(*map));
    const engine::Value* entries = document.find(protocol::library_scan_key::entries);
    if (const engine::List* list = entries ? entries->asList() : nullptr) {
        // Set only when a list was sent, so an empty list stays distinct from a missing one.
        result.entries.emplace();
        result.entries->reserve(list->size());
        for (const engine::Value& entry : *list) {
            if (std::optional<protocol::LibraryEntry> record = protocol::LibraryEntry::fromValue(entry))
                result.entries->push_back(std::move(*record));
            else
                result.entries->push_back(library::storedEntryOf(looseOf(entry).value_or(LooseValue())));
        }
    }
    return result;
}

}  // namespace bnhost
