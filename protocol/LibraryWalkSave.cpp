/*
 * Turns a walk save into its argument map and back. Reading is strict: the first key found missing
 * or of the wrong kind ends it with a ShapeError, so a caller gets a whole record or none. The
 * range check comes last, once both integers are known to be there. Writing makes no such check,
 * so a record out of range is written as it stands and refused when it is read.
 */
#include "protocol/LibraryWalkSave.h"

#include "protocol/LibraryEntry.h"

namespace protocol {

namespace {

namespace key = library_scan_key;

// An empty group stays in the result as an empty list, so the groups keep their number and order.
engine::Value groupsValue(const std::vector<std::vector<std::string>>& groups)
{
    engine::List list;
    list.reserve(groups.size());
    for (const auto& group : groups)
        list.emplace_back(engine::List(group.begin(), group.end()));
    return engine::Value(std::move(list));
}

}  // namespace

// Both ends count: a scannedAt of 1 or 253402300799999 passes. A default record does not, as its
// scannedAt is 0.
bool LibraryWalkSave::inRange() const { return scannedAt >= 1 && scannedAt <= kLatestScannedAt && skipped >= 0; }

engine::Value LibraryWalkSave::toValue() const
{
    return engine::Map{{walk_save_key::session, session},
                       {key::groups, groupsValue(groups)},
                       {key::scannedAt, engine::Value::integer(scannedAt)},
                       {key::duplicatesChecked, duplicatesChecked},
                       {key::skipped, engine::Value::integer(skipped)},
                       {key::complete, complete}};
}

Decoded<LibraryWalkSave> LibraryWalkSave::fromValue(const engine::Value& arguments)
{
    LibraryWalkSave save;
    const engine::Value* session = arguments.find(walk_save_key::session);
    if (!session || !session->isString())
        return ShapeError{"A walk save's \"session\" must be text"};
    save.session = *session->asString();
    const engine::Value* groups = arguments.find(key::groups);
    const engine::List* list = groups ? groups->asList() : nullptr;
    if (!list)
        return ShapeError{"A walk save's \"groups\" must be a list"};
    save.groups.reserve(list->size());
    for (const engine::Value& group : *list) {
        const engine::List* paths = group.asList();
        if (!paths)
            return ShapeError{"A walk save's group must be a list"};
        // The reference holds while this group is filled, since nothing more is added to
        // save.groups until the next turn of the loop.
        std::vector<std::string>& kept = save.groups.emplace_back();
        kept.reserve(paths->size());
        for (const engine::Value& path : *paths) {
            if (!path.isString())
                return ShapeError{"A walk save's group paths must be text"};
            kept.push_back(*path.asString());
        }
    }
    // An absent key becomes an empty Value, so it meets the same test below as a value of the
    // wrong type.
    const auto find = [&](const char* name) {
        const engine::Value* value = arguments.find(name);
        return value ? *value : engine::Value();
    };
    const std::optional<std::int64_t> scannedAt = find(key::scannedAt).asInt();
    const std::optional<std::int64_t> skipped = find(key::skipped).asInt();
    const std::optional<bool> checked = find(key::duplicatesChecked).asBool();
    const std::optional<bool> complete = find(key::complete).asBool();
    if (!scannedAt || !skipped)
        return ShapeError{"A walk save's \"scannedAt\" and \"skipped\" must be integers"};
    if (!checked || !complete)
        return ShapeError{"A walk save's \"duplicatesChecked\" and \"complete\" must be booleans"};
    save.scannedAt = *scannedAt;
    save.skipped = *skipped;
    save.duplicatesChecked = *checked;
    save.complete = *complete;
    if (!save.inRange())
        return ShapeError{"A walk save's \"scannedAt\" or \"skipped\" is out of range"};
    return save;
}

}  // namespace protocol
