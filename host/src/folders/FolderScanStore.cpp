/*
 * Keeps one folder scan as JSON on disk and checks it in both directions. Saving filters, encodes,
 * checks the size, finds the path and writes; loading finds the path, reads, decodes and runs the
 * same filter. That filter refuses a malformed document as a whole, but merely leaves out a folder
 * with bad figures or without authorization. The store holds the authorization by reference, so
 * that object must outlive it.
 */
#include "host/src/folders/FolderScanStore.h"

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "host/src/folders/SavedScansFolder.h"
#include "host/src/folders/ScanJson.h"
#include "protocol/DesktopMethods.h"

namespace bnhost {

namespace {

constexpr const char* kFileName = "last-scan.json";

// False drops this one folder, not the scan. Zero bytes or files are accepted, negative ones are
// not; the authorization is asked last, only for folders whose fields are usable.
bool keepFolder(const engine::Value& folder, const FolderAuthorization& authorization)
{
    const engine::Value* bytes = folder.find(protocol::saved_folder_key::bytes);
    const engine::Value* files = folder.find(protocol::saved_folder_key::files);
    const engine::Value* stamp = folder.find(protocol::saved_folder_key::stamp);
    if (!bytes || !files || !stamp || !stamp->isString())
        return false;
    const std::optional<std::int64_t> b = numberAsInt64(*bytes);
    const std::optional<std::int64_t> f = numberAsInt64(*files);
    if (!b || !f || *b < 0 || *f < 0)
        return false;
    return authorization.authorized(folder);
}

// Looks at the top-level keys only, not into nested values; an empty map passes.
bool textKeyedMap(const engine::Value& v)
{
    const engine::Map* map = v.asMap();
    if (!map)
        return false;
    for (const auto& entry : *map)
        if (!entry.first.isString())
            return false;
    return true;
}

}  // namespace

FolderScanStore::FolderScanStore(const FolderAuthorization& authorization, std::string dataHome)
    : authorization_(authorization),
      dataHome_(std::move(dataHome))
{}

FolderResult<engine::Value> FolderScanStore::filteredScan(const engine::Value& document) const
{
    const engine::Value* version = document.find(protocol::scan_key::version);
    const engine::Value* scannedAt = document.find(protocol::scan_key::scannedAt);
    const engine::Value* folders = document.find(protocol::scan_key::folders);
    // A double is also compared as it stands, so 1.5 is refused however numberAsInt64 converts it.
    if (!version || numberAsInt64(*version) != protocol::kScanDocumentVersion
        || (version->isDouble() && *version->asDouble() != protocol::kScanDocumentVersion))
        return FolderError::invalidCache();
    // A number that cannot be read counts as 0 and fails the same test.
    if (!scannedAt || numberAsInt64(*scannedAt).value_or(0) < 1)
        return FolderError::invalidCache();
    const engine::List* list = folders ? folders->asList() : nullptr;
    if (!list)
        return FolderError::invalidCache();
    for (const engine::Value& folder : *list)
        if (!textKeyedMap(folder))
            return FolderError::invalidCache();
    // The limit counts folders as received, before filtering: 10,001 are refused even if only five
    // would be kept.
    if (list->size() > kMaxFolders)
        return FolderError::invalidCache();

    engine::List kept;
    for (const engine::Value& folder : *list)
        if (keepFolder(folder, authorization_))
            kept.push_back(folder);
    // Built anew from three keys, so other top-level keys are lost, and a version received as 1.0
    // leaves as the integer 1.
    return engine::Value(engine::Map{
        {engine::Value(protocol::scan_key::version), engine::Value::integer(protocol::kScanDocumentVersion)},
        {engine::Value(protocol::scan_key::scannedAt), *scannedAt},
        {engine::Value(protocol::scan_key::folders), engine::Value(std::move(kept))},
    });
}

FolderResult<std::string> FolderScanStore::indexFolder(const std::string& dataHome)
{
    return savedScansFolder(dataHome);
}

FolderResult<std::string> FolderScanStore::cacheFile() const
{
    FolderResult<std::string> folder = indexFolder(dataHome_);
    if (const FolderError* e = failureOf(folder))
        return *e;
    return std::get<std::string>(folder) + "/" + kFileName;
}

FolderResult<std::monostate> FolderScanStore::save(const engine::Value& document) const
{
    FolderResult<engine::Value> filtered = filteredScan(document);
    if (const FolderError* e = failureOf(filtered))
        return *e;
    const std::optional<std::string> text = encodeJson(std::get<engine::Value>(filtered));
    if (!text)
        return FolderError::invalidCache();
    // Measured on the encoded text before the file is touched, with the cap that load() reads
    // with.
    if (text->size() > kMaxBytes)
        return FolderError::tooLarge();
    FolderResult<std::string> file = cacheFile();
    if (const FolderError* e = failureOf(file))
        return *e;

    // The scan is saved once renamed; a failed flush of the folder after that
    // does not undo it.
    const auto failure =
        bn::fs::writeFileAtomically(std::get<std::string>(file), *text, {.mode = 0600, .lockFolder = true});
    if (failure && failure->step != bn::fs::AtomicWriteFailure::Step::flushFolder)
        return FolderError::fromErrno(failure->error);
    return std::monostate{};
}

std::optional<engine::Value> FolderScanStore::load() const
{
    // Finding the path creates missing folders, so even a load can change the disk.
    FolderResult<std::string> file = cacheFile();
    if (!succeeded(file))
        return std::nullopt;
    const std::optional<std::string> text = bn::fs::readCappedFile(std::get<std::string>(file), kMaxBytes);
    if (!text)
        return std::nullopt;
    const std::optional<engine::Value> document = decodeJson(*text);
    if (!document || !document->isMap())
        return std::nullopt;
    // Grants may have changed since the save: if one of three stored folders is no longer
    // authorized, two are returned while the file still holds three.
    FolderResult<engine::Value> filtered = filteredScan(*document);
    if (!succeeded(filtered))
        return std::nullopt;
    return std::get<engine::Value>(std::move(filtered));
}

}  // namespace bnhost
