/*
 * Converts a list of folders and its scan time to the saved map and back. Writing leaves each
 * folder to GeneratedFolder::toJson; reading runs each item through GeneratedFolder::fromJson, so
 * the checks there also decide whether the stored document is accepted.
 */
#include "app/features/build_caches/domain/FolderScanDocument.h"

#include "protocol/DesktopMethods.h"

namespace bn {

engine::Value folderScanDocument(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt)
{
    engine::List items;
    items.reserve(folders.size());
    for (const auto& folder : folders)
        items.push_back(folder.toJson());
    return engine::Map{
        {protocol::scan_key::version, engine::Value::integer(protocol::kScanDocumentVersion)},
        {protocol::scan_key::scannedAt, engine::Value::integer(scannedAt.toMSecsSinceEpoch())},
        {protocol::scan_key::folders, std::move(items)},
    };
}

Result<StoredFolderScan> readStoredFolderScan(const engine::Value* scan)
{
    StoredFolderScan stored;
    if (!scan || scan->isNull())
        return stored;
    if (!scan->isMap())
        return Error::type(QStringLiteral("Stored scan must be a map"));
    const engine::Value* folders = scan->find(protocol::scan_key::folders);
    const engine::List* list = folders ? folders->asList() : nullptr;
    // A missing key and a value of another type both end here, since either leaves the pointer
    // null.
    if (!list)
        return Error::type(QStringLiteral("Stored scan \"folders\" must be a list"));
    stored.folders.reserve(list->size());
    for (const auto& item : *list) {
        auto folder = GeneratedFolder::fromJson(item);
        // Passes on the item's own error; the folders read so far are dropped with `stored`.
        if (!folder)
            return folder.error();
        stored.folders.push_back(std::move(folder).value());
    }
    const engine::Value* at = scan->find(protocol::scan_key::scannedAt);
    const auto ms = at ? at->asInt() : std::nullopt;
    if (!ms)
        return Error::type(QStringLiteral("Stored scan \"scannedAt\" must be an integer"));
    // The stored number is an instant without a time zone, so the local date follows the zone in
    // force when it is read.
    stored.scannedAt = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
    return stored;
}

}  // namespace bn
