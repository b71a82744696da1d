#include "protocol/LibraryEntry.h"

namespace protocol {

engine::Value LibraryEntry::toValue() const
{
    using engine::Value;
    engine::Map map;
    map.reserve(15);
    map.emplace_back(entry_key::root, root);
    map.emplace_back(entry_key::path, path);
    map.emplace_back(entry_key::name, name);
    map.emplace_back(entry_key::bytes, Value::integer(bytes));
    map.emplace_back(entry_key::identity, identity);
    map.emplace_back(entry_key::stamp, stamp);
    map.emplace_back(entry_key::fileId, fileId);
    map.emplace_back(entry_key::created, Value::integer(created));
    map.emplace_back(entry_key::modified, Value::integer(modified));
    if (opened)
        map.emplace_back(entry_key::opened, Value::integer(*opened));
    map.emplace_back(entry_key::app, app);
    map.emplace_back(entry_key::links, Value::integer(links));
    map.emplace_back(entry_key::canTrash, canTrash);
    map.emplace_back(entry_key::complete, complete);
    map.emplace_back(entry_key::area, area);
    return Value(std::move(map));
}

engine::Value LibraryScanDocument::toValue() const
{
    using engine::Value;
    engine::List groupList;
    groupList.reserve(groups.size());
    for (const auto& group : groups) {
        engine::List paths;
        paths.reserve(group.size());
        for (const auto& path : group)
            paths.emplace_back(path);
        groupList.emplace_back(std::move(paths));
    }
    return Value(engine::Map{
        {library_scan_key::version, Value::integer(kLibraryScanVersion)},
        {library_scan_key::entries, entries},
        {library_scan_key::groups, std::move(groupList)},
        {library_scan_key::scannedAt, Value::integer(scannedAt)},
        {library_scan_key::duplicatesChecked, duplicatesChecked},
        {library_scan_key::skipped, Value::integer(skipped)},
        {library_scan_key::complete, complete},
    });
}

}  // namespace protocol
