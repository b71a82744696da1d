// Runs the build-cache folder scan (walk and measuring) over a home folder,
// as the Build caches page does, and prints what it found. The benchmark
// script times it against du over the same folders.
//
//   bench-folder-scan HOME [PATHS_OUT]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/features/build_caches/data/FolderScanner.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s HOME [PATHS_OUT]\n", argv[0]);
        return 2;
    }
    bn::FolderGrant home{"bench", argv[1], "developer", true};
    long visited = 0;
    long skipped = 0;
    bn::FolderScanCallbacks callbacks;
    callbacks.onProgress = [&](std::string_view) { ++visited; };
    callbacks.isCancelled = [] { return false; };
    callbacks.onSkipped = [&](const std::string&) { ++skipped; };

    // As the app scans: a few measuring threads (BN_SCAN_THREADS overrides).
    bn::FolderScanLimits limits;
    limits.threads = bn::FolderScanLimits::defaultThreads();
    if (const char* threads = std::getenv("BN_SCAN_THREADS"))
        limits.threads = std::max(1, std::atoi(threads));
    const bn::FolderScanner scanner(bn::FolderScanner::currentExecutablePath(), limits);
    const auto folders = scanner.scanLocations({home}, callbacks);

    long long bytes = 0;
    long long files = 0;
    std::ofstream out;
    if (argc > 2)
        out.open(argv[2]);
    for (const auto& folder : folders) {
        bytes += folder.bytes;
        files += folder.files;
        if (out)
            out << folder.path << '\n';
    }
    std::printf("{\"folders\": %zu, \"files\": %lld, \"bytes\": %lld, \"visited\": %ld, \"skipped\": %ld}\n",
                folders.size(), files, bytes, visited, skipped);
    return 0;
}
