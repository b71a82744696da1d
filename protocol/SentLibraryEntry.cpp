/*
 * Carries the fields of an entry between a loose map and a record of optionals, which keeps an
 * absent field apart from a false or empty one. The isMap flag tells a value that was no map from
 * a map with none of these keys: toValue() gives an empty Value for the first and an empty map for
 * the second.
 */
#include "protocol/SentLibraryEntry.h"

namespace protocol {
namespace {

std::optional<std::string> textOf(const engine::Value& map, const char* key)
{
    const engine::Value* value = map.find(key);
    return value && value->isString() ? std::optional<std::string>(*value->asString()) : std::nullopt;
}

std::optional<bool> flagOf(const engine::Value& map, const char* key)
{
    const engine::Value* value = map.find(key);
    return value && value->isBool() ? value->asBool() : std::nullopt;
}

}  // namespace

SentLibraryEntry SentLibraryEntry::fromValue(const engine::Value& entry)
{
    SentLibraryEntry sent;
    if (!entry.isMap())
        return sent;
    sent.isMap = true;
    sent.root = textOf(entry, entry_key::root);
    sent.path = textOf(entry, entry_key::path);
    sent.identity = textOf(entry, entry_key::identity);
    sent.stamp = textOf(entry, entry_key::stamp);
    sent.fileId = textOf(entry, entry_key::fileId);
    sent.app = flagOf(entry, entry_key::app);
    sent.canTrash = flagOf(entry, entry_key::canTrash);
    sent.complete = flagOf(entry, entry_key::complete);
    return sent;
}

// The values go by position and must follow the order of the struct's members; two texts swapped
// here would still compile.
SentLibraryEntry SentLibraryEntry::of(const LibraryEntry& entry)
{
    return {true,         entry.root, entry.path,     entry.identity, entry.stamp,
            entry.fileId, entry.app,  entry.canTrash, entry.complete};
}

engine::Value SentLibraryEntry::toValue() const
{
    if (!isMap)
        return engine::Value();
    engine::Map map;
    // Tests whether the optional is filled, not what it holds, so an app of false is still
    // written.
    const auto put = [&map](const char* key, const auto& field) {
        if (field)
            map.emplace_back(key, *field);
    };
    put(entry_key::root, root);
    put(entry_key::path, path);
    put(entry_key::identity, identity);
    put(entry_key::stamp, stamp);
    put(entry_key::fileId, fileId);
    put(entry_key::app, app);
    put(entry_key::canTrash, canTrash);
    put(entry_key::complete, complete);
    return map;
}

}  // namespace protocol
