#pragma once
// Finds the generated folders under the home ("developer") and "projects"
// grants: Flutter, Gradle and Xcode projects by their markers, each project's
// build and cache folders, and the shared Xcode and Gradle caches of the home
// folder; measures each one and returns one list without nested or repeated
// folders, largest first.
//
// Everything here is synchronous file-system work: run it off the UI thread
// (FolderScanJob does). No symbolic link is ever followed. The scanner has no
// mutable state; one instance may serve several threads. With more than one
// measuring thread (FolderScanLimits::threads) the callbacks are still called
// one at a time, though not always from the calling thread.
//
// The walk is in FolderWalk.cpp (what it found is settled in
// FolderScanTrace.cpp, measured on other threads by ParallelMeasure.cpp), the check before a removal (allowed,
// reviewForRemoval, checkRemoval) in FolderRemovalReview.cpp, the project
// markers in ProjectMarkers.h.
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/features/build_caches/data/FolderMeasure.h"
#include "app/features/build_caches/domain/FolderErrors.h"
#include "app/features/build_caches/domain/GeneratedFolder.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

struct FolderScanCallbacks {
    // Told every folder the walk visits and every entry the measuring visits
    // (hundreds of thousands of calls: keep it cheap; the view lasts for the call).
    std::function<void(std::string_view path)> onProgress;
    // Polled between folders and entries; true ends the scan with FolderScanCancelled.
    std::function<bool()> isCancelled;
    // Told each folder that could not be listed, each start folder that could
    // not be walked, and each generated folder whose path is not valid UTF-8
    // (it cannot travel over the channel, so it is left out).
    std::function<void(const std::string& path)> onSkipped;
    // Optional: told each start folder whose walk finished (a caller can tell
    // "nothing could be walked" from "nothing was found").
    std::function<void(const std::string& path)> onWalked;
};

inline constexpr int kWalkDepthLimit = 12;
inline constexpr long kWalkFolderLimit = 100000;

// The bounds of one scan (tests make them small).
struct FolderScanLimits {
    long foldersPerStart = kWalkFolderLimit;     // folders visited per start folder
    long entriesPerFolder = kMeasureEntryLimit;  // entries measured per generated folder
    // Threads that measure the found folders while the walk goes on; 1
    // measures each one on the walking thread as it is found. The result is
    // the same either way.
    int threads = 1;

    // The threads the app measures with: a few, not every core.
    static int defaultThreads();
};

class FolderScanner {
public:
    // `runningExecutable`: resolved path of the program itself; a candidate
    // that contains it is never offered. Defaults to /proc/self/exe.
    FolderScanner();
    explicit FolderScanner(std::string runningExecutable, FolderScanLimits limits = {});

    static std::string currentExecutablePath();
    const std::string& runningExecutable() const { return executable_; }

    // All generated folders of the available "developer" and "projects"
    // locations. For a "developer" location (the home folder: the host grants
    // it only for the home folder) its Developer, Projects, Code, ... folders
    // (in any letter case, each real folder once, and the Documents, Desktop
    // and Downloads folders under their XDG names too) and project folders
    // directly in it are walked, and its shared caches
    // (.gradle/caches, .gradle/wrapper/dists, Library/Developer/Xcode/DerivedData/*)
    // are added. Throws FolderScanCancelled only.
    std::vector<GeneratedFolder> scanLocations(const std::vector<FolderGrant>& locations,
                                               const FolderScanCallbacks& callbacks) const;

    // Walks one start folder of the grant `locationPath`, largest first.
    // Throws FolderScanCancelled, or FolderFileSystemError "Outside granted
    // location" / "Selected folder is too large. Choose a smaller projects folder.".
    std::vector<GeneratedFolder> scan(const std::string& root, const std::string& locationPath,
                                      const FolderScanCallbacks& callbacks) const;

    // See measureFolder.
    GeneratedFolder measure(const std::string& root, const std::string& path, const std::string& project,
                            const std::string& kind, const FolderCheck& check,
                            const FolderActivity& activity = {}) const;

    // Whether a folder still sits where its kind says (marker files included).
    bool allowed(const GeneratedFolder& folder) const;

    // Measures a folder again before removal: the fresh folder, or why it may
    // not be removed (incomplete scan, gone, kind rule broken, incomplete
    // re-measure, verification failure).
    std::variant<GeneratedFolder, FolderRemovalRefusal> reviewForRemoval(const GeneratedFolder& folder) const;

    // reviewForRemoval plus the comparison with the scan: the fresh folder,
    // whose identity the removal is bound to, when it may be removed; else the
    // refusal ("Changed since scan. …" with the fresh folder) when its stamp
    // or, where the scan kept one, its identity differs.
    std::variant<GeneratedFolder, FolderRemovalRefusal> bindForRemoval(const GeneratedFolder& folder) const;

    // bindForRemoval without the fresh folder: nullopt when it may be removed.
    std::optional<FolderRemovalRefusal> checkRemoval(const GeneratedFolder& folder) const;

private:
    class Run;
    static std::vector<std::string> developerStarts(Run& run, const std::string& home);
    std::string executable_;
    FolderScanLimits limits_;
};

}  // namespace bn
