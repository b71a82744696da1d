#include "host/src/library/LibraryIndex.h"

#include <system_error>
#include <unordered_set>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/folders/FolderScanStore.h"
#include "host/src/folders/ScanJson.h"
#include "protocol/LibraryEntry.h"
#include "protocol/LoadReply.h"

namespace bnhost::library {

namespace {

namespace key = protocol::entry_key;
namespace scan_key = protocol::library_scan_key;

[[noreturn]] void invalid() { throw DesktopFailure(DesktopError::invalidCache); }

bool isText(const engine::Value& map, const char* name)
{
    const engine::Value* v = map.find(name);
    return v && v->isString();
}

bool isNumber(const engine::Value& map, const char* name)
{
    const engine::Value* v = map.find(name);
    return v && numberAsInt64(*v).has_value();
}

// The groups cut to the kept paths, or nullopt when they are not a list of
// lists of texts.
std::optional<std::vector<std::vector<std::string>>> cutGroups(const engine::Value& groups,
                                                               const std::unordered_set<std::string>& kept)
{
    const engine::List* list = groups.asList();
    if (!list)
        return std::nullopt;
    std::vector<std::vector<std::string>> result;
    for (const engine::Value& group : *list) {
        const engine::List* paths = group.asList();
        if (!paths)
            return std::nullopt;
        std::vector<std::string> left;
        for (const engine::Value& path : *paths) {
            const std::string* text = path.asString();
            if (!text)
                return std::nullopt;
            if (kept.count(*text))
                left.push_back(*text);
        }
        if (left.size() >= 2)
            result.push_back(std::move(left));
    }
    return result;
}

}  // namespace

LibraryIndex::LibraryIndex(LibraryScanner& scanner, std::string dataHome, std::optional<std::string> fileOverride)
    : scanner_(scanner),
      dataHome_(std::move(dataHome)),
      override_(std::move(fileOverride))
{}

engine::Value LibraryIndex::filtered(const engine::Value& document)
{
    const engine::Value* version = document.find(scan_key::version);
    if (!version || !version->isInt() || *version->asInt() != protocol::kLibraryScanVersion)
        invalid();
    const engine::Value* entries = document.find(scan_key::entries);
    const engine::List* list = entries ? entries->asList() : nullptr;
    if (!list || list->size() > protocol::kMaxLibraryEntries)
        invalid();
    for (const engine::Value& entry : *list)
        if (!entry.isMap())
            invalid();
    const engine::Value* scannedAt = document.find(scan_key::scannedAt);
    if (!scannedAt || numberAsInt64(*scannedAt).value_or(0) < 1)
        invalid();

    protocol::LibraryScanDocument result;
    std::unordered_set<std::string> keptPaths;
    bool dropped = false;
    for (const engine::Value& entry : *list) {
        const std::optional<std::int64_t> bytes =
            numberAsInt64(entry.find(key::bytes) ? *entry.find(key::bytes) : engine::Value());
        bool keep = bytes && *bytes >= 0 && isText(entry, key::stamp) && isText(entry, key::fileId)
                    && isText(entry, key::name) && isNumber(entry, key::created) && isNumber(entry, key::modified);
        std::string path;
        if (keep) {
            try {
                path = scanner_.current(entry, false);
            } catch (...) {
                keep = false;
            }
        }
        if (!keep) {
            dropped = true;
            continue;
        }
        // The area is the host's to say, whatever was stored.
        engine::Map map = *entry.asMap();
        for (auto& [k, v] : map)
            if (k.isString() && *k.asString() == key::area)
                v = engine::Value(scanner_.area(path));
        keptPaths.insert(path);
        result.entries.emplace_back(std::move(map));
    }
    bool groupsSound = true;
    if (const engine::Value* groups = document.find(scan_key::groups)) {
        const auto cut = cutGroups(*groups, keptPaths);
        groupsSound = cut.has_value();
        if (cut)
            result.groups = std::move(*cut);
    }
    const engine::Value* checked = document.find(scan_key::duplicatesChecked);
    result.duplicatesChecked = !dropped && groupsSound && checked && checked->asBool() == std::optional<bool>(true);
    const engine::Value* skipped = document.find(scan_key::skipped);
    result.skipped = skipped && skipped->isInt() ? *skipped->asInt() : 0;
    const engine::Value* complete = document.find(scan_key::complete);
    result.complete = complete && complete->asBool() == std::optional<bool>(true);
    engine::Value value = result.toValue();
    // "scannedAt" goes back as it was given.
    engine::Map map = *value.asMap();
    for (auto& [k, v] : map)
        if (*k.asString() == scan_key::scannedAt)
            v = *scannedAt;
    return engine::Value(std::move(map));
}

void LibraryIndex::save(const engine::Value& document)
{
    const engine::Value kept = filtered(document);
    const std::optional<std::string> text = encodeJson(kept);
    if (!text || text->size() > kMaxBytes)
        invalid();
    const std::string file = cacheFile();
    const auto failure = bn::fs::writeFileAtomically(file, *text, {.mode = 0600});
    // Once renamed the new file is in place; only a failed flush of the
    // folder comes after that.
    if (failure && failure->step != bn::fs::AtomicWriteFailure::Step::flushFolder)
        throw std::system_error(failure->error, std::generic_category(), "library index write");
}

engine::Value LibraryIndex::load(const std::optional<engine::Value>& current,
                                 const std::vector<protocol::Location>& locations)
{
    protocol::LoadReply reply{locations, std::nullopt};
    if (current) {
        reply.scan = filtered(*current);
        return reply.toValue();
    }
    try {
        const std::optional<std::string> text = bn::fs::readCappedFile(cacheFile(), kMaxBytes);
        const std::optional<engine::Value> document = text ? decodeJson(*text) : std::nullopt;
        if (document && document->isMap())
            reply.scan = filtered(*document);
    } catch (...) {
        // Any problem with the stored file means there is no stored scan.
    }
    return reply.toValue();
}

std::string LibraryIndex::cacheFile() const
{
    if (override_)
        return *override_;
    FolderResult<std::string> folder = FolderScanStore::indexFolder(dataHome_);
    if (const FolderError* e = failureOf(folder))
        throw std::system_error(e->kind == FolderError::Kind::system ? e->error : ENOENT, std::generic_category(),
                                "library index folder");
    return std::get<std::string>(folder) + "/" + kFileName;
}

}  // namespace bnhost::library
