#pragma once
// The stored folder scan: "last-scan.json" in the saved scans folder
// (SavedScansFolder.h).
// Saving checks the document and keeps only the folders the authorization
// still vouches for; loading checks the stored file again against the grants
// and the disk of that moment and never rewrites it.
#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "base/UserFolders.h"
#include "engine/Value.h"
#include "host/src/folders/FolderAuthorization.h"
#include "host/src/folders/FolderError.h"

namespace bnhost {

class FolderScanStore {
public:
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;
    static constexpr std::size_t kMaxFolders = 10000;

    // `dataHome`: the user's data folder ($XDG_DATA_HOME or ~/.local/share).
    FolderScanStore(const FolderAuthorization& authorization, std::string dataHome = bn::fs::dataHome());

    // {"version": 1, "scannedAt": as received, "folders": the kept folder maps
    // unchanged and in order}. invalidCache when "version" is not 1,
    // "scannedAt" is below 1, "folders" is not a list of text-keyed maps or
    // holds more than 10,000 of them.
    FolderResult<engine::Value> filteredScan(const engine::Value& document) const;

    // The saved scans folder of `dataHome` (savedScansFolder): the folder of
    // both stored scans (this one and the library's).
    static FolderResult<std::string> indexFolder(const std::string& dataHome);

    // The file's path; creates its folders (0700) on the way.
    FolderResult<std::string> cacheFile() const;

    // Filters, encodes (invalidCache when it cannot be encoded or passes
    // 64 MiB) and replaces the file atomically. A failed save leaves the old
    // file whole.
    FolderResult<std::monostate> save(const engine::Value& document) const;

    // The stored document, filtered again; nullopt for any problem (missing,
    // not a regular file, larger than 64 MiB, not JSON, refused).
    std::optional<engine::Value> load() const;

private:
    const FolderAuthorization& authorization_;
    std::string dataHome_;
};

}  // namespace bnhost
