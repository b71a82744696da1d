#pragma once
// The library scan: walks the file roots and application roots of every
// active grant, turns each accepted file and application (an AppImage
// directly in an application root) into an entry, counts what it had to skip, stops at fixed limits and reports
// progress while it runs. It never reads file contents.
#include <functional>
#include <string>

#include "host/src/library/LibraryScanner.h"
#include "protocol/LibraryEntry.h"
#include "protocol/ScanProgress.h"

namespace bnhost::library {

struct WalkLimits {
    std::int64_t folders = 50000;  // file-walk folders listed per scan
    std::size_t entries = 100000;  // entries per scan (files and applications)
    int fileDepth = 24;            // subfolders are pushed from folders below this depth
};

// The library scan document of one walk (no groups, duplicatesChecked false),
// its entries held as records until it is encoded.
// Sends its progress through `progress` (may be empty), always a last one.
// Throws LibraryFailure(cancelled) when a stop is requested; nothing of the
// walk is kept then.
protocol::LibraryScanRows scanLibrary(LibraryScanner& scanner, const std::string& session,
                                      std::function<void(const protocol::ScanProgress&)> progress,
                                      const WalkLimits& limits = {});

}  // namespace bnhost::library
