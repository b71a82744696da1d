#pragma once
// What a folder scan's walk finds, in the order it finds it, and the one
// place that turns it into the result: which candidates are kept (not
// nested in or repeating a folder already measured), which were skipped and
// which start folders were walked.
//
// The walk itself never waits for a measurement: it only reports
// candidates. Run sequentially, each step is settled as soon as it is
// reported; run in parallel, the steps are kept and settled once the
// measurements (made on other threads meanwhile) are in. Settling the same
// steps in the same order gives the same folders, stamps and skips.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/features/build_caches/domain/GeneratedFolder.h"

namespace bn {

struct FolderScanStep {
    enum class Type {
        StartBegun,   // a start folder's walk begins
        Candidate,    // a project's generated folder
        SharedCache,  // a shared cache of the home folder (replaces an earlier one)
        Skipped,      // a folder that could not be listed or walked
        StartDone,    // the start folder was walked (path: the start folder)
        StartFailed,  // the start folder's walk ended with an error (path: the start folder)
    };
    Type type = Type::Candidate;
    std::string root;  // Candidate, SharedCache: the location the folder is measured under
    std::string path;
    std::string project;  // Candidate, SharedCache
    std::string_view kind;

    // Identifies one measurement (Candidate and SharedCache steps).
    std::string key() const;
};

// Settles steps in order.
class FolderScanSettler {
public:
    struct Hooks {
        // Measures a folder; nullopt when it cannot be measured. Throws FolderScanCancelled.
        std::function<std::optional<GeneratedFolder>(const FolderScanStep&)> measure;
        // Whether a shared cache still sits where its kind says.
        std::function<bool(const GeneratedFolder&)> allowed;
        std::function<void(const std::string&)> skipped;
        std::function<void(const std::string&)> walked;
    };

    explicit FolderScanSettler(Hooks hooks) : hooks_(std::move(hooks)) {}

    void settle(const FolderScanStep& step);

    // The folders of the last start folder walked, largest first.
    std::vector<GeneratedFolder> takeStartFolders() { return std::move(startFound_); }
    // Every folder kept: without nested or repeated folders, largest first.
    std::vector<GeneratedFolder> result();

private:
    using FolderMap = std::unordered_map<std::string, GeneratedFolder>;

    std::optional<GeneratedFolder> measure(const FolderScanStep& step);
    static bool coveredBy(const FolderMap& map, const std::string& path);

    Hooks hooks_;
    FolderMap known_;                     // earlier start folders and the shared caches
    FolderMap own_;                       // the running start folder
    std::vector<GeneratedFolder> found_;  // the running start folder, in the order found
    std::vector<GeneratedFolder> startFound_;
};

void sortFoldersLargestFirst(std::vector<GeneratedFolder>& folders);

}  // namespace bn
