#pragma once
// The stored library scan: "library-scan.json" beside the folder scan file.
// Every document that comes in or goes out passes one filter, which refuses
// a malformed document whole and silently drops each entry that no longer
// names a file or application the host would report. The file is replaced
// atomically and never read past 64 MiB; a damaged file counts as none.
#include <optional>
#include <string>
#include <vector>

#include "engine/Value.h"
#include "host/src/library/LibraryScanner.h"
#include "protocol/Location.h"

namespace bnhost::library {

class LibraryIndex {
public:
    static constexpr std::size_t kMaxBytes = 64u * 1024u * 1024u;
    static constexpr const char* kFileName = "library-scan.json";

    // `dataHome`: the user's data folder; `fileOverride` replaces the file's
    // location (no folder is made then).
    LibraryIndex(LibraryScanner& scanner, std::string dataHome, std::optional<std::string> fileOverride = {});

    // Throws DesktopFailure(invalidCache) for a malformed document.
    engine::Value filtered(const engine::Value& document);
    // Filters, encodes and writes; throws DesktopFailure(invalidCache) for a
    // malformed or unencodable document, DesktopFailure(tooLarge) for one
    // past kMaxBytes, or the system's error.
    void save(const engine::Value& document);
    // {"locations", "scan" when there is one}. With `current`, the scan is
    // that document filtered (its error passes); without, the stored file
    // filtered, left out for any problem.
    engine::Value load(const std::optional<engine::Value>& current, const std::vector<protocol::Location>& locations);
    // The file's path (creates its folder); throws the system's error.
    std::string cacheFile() const;

private:
    LibraryScanner& scanner_;
    std::string dataHome_;
    std::optional<std::string> override_;
};

}  // namespace bnhost::library
