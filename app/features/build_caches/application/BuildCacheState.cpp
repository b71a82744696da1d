/*
 * Answers questions about the folder list by going through the state's own collections at each
 * call, so no total or filtered list has to be kept in step. Folder paths are the keys that tie
 * `folders` to `selected` and `blocked`. When the grants in `locations` change,
 * dropUngrantedFolders has to run before dropScanDateWithoutLocations, which looks at whether a
 * folder is left.
 */
#include "app/features/build_caches/application/BuildCacheState.h"

#include <algorithm>

#include "app/core/utils/ByteFormat.h"

namespace bn {

QStringList build_cache_filter::chips()
{
    return {all, QStringLiteral("Flutter"), QStringLiteral("Xcode"), QStringLiteral("Gradle")};
}

std::vector<GeneratedFolder> BuildCacheState::shownFolders() const
{
    std::vector<GeneratedFolder> shown;
    for (const auto& folder : folders) {
        if (filter == build_cache_filter::all || filter == QLatin1String(folderCategoryLabel(folder.category())))
            shown.push_back(folder);
    }
    return shown;
}

bool BuildCacheState::selectable(const GeneratedFolder& folder) const
{
    // An incomplete folder cannot be ticked because FolderScanner::reviewForRemoval refuses it
    // anyway.
    return folder.complete && blocked.count(folder.path) == 0;
}

std::vector<GeneratedFolder> BuildCacheState::removalTargets() const
{
    std::vector<GeneratedFolder> targets;
    for (const auto& folder : folders) {
        // `selected` is a plain set of paths and may still hold one that was blocked after it was
        // ticked, so selectability is tested again here.
        if (selected.count(folder.path) != 0 && selectable(folder))
            targets.push_back(folder);
    }
    return targets;
}

qint64 BuildCacheState::totalBytes() const
{
    qint64 sum = 0;
    for (const auto& folder : folders)
        sum = saturatingAdd(sum, folder.bytes);
    return sum;
}

qint64 BuildCacheState::selectedBytes() const
{
    qint64 sum = 0;
    for (const auto& folder : folders) {
        if (selected.count(folder.path) != 0)
            sum = saturatingAdd(sum, folder.bytes);
    }
    return sum;
}

int BuildCacheState::availableLocationCount() const
{
    int count = 0;
    for (const auto& location : locations)
        count += location.available ? 1 : 0;
    return count;
}

bool BuildCacheState::hasScanLocation() const
{
    for (const auto& location : locations) {
        if (location.available && (location.kind == "developer" || location.kind == "projects"))
            return true;
    }
    return false;
}

// The pointer leads into `folders`: sorting, erasing or adding folders can invalidate it or make
// it show another folder.
const GeneratedFolder* BuildCacheState::folder(const std::string& path) const
{
    for (const auto& folder : folders) {
        if (folder.path == path)
            return &folder;
    }
    return nullptr;
}

void BuildCacheState::dropUngrantedFolders()
{
    std::set<std::string> roots;
    for (const auto& location : locations) {
        if (location.available)
            roots.insert(location.path);
    }
    // Roots are compared as whole strings, so a folder scanned under /a goes when only /a/b is
    // granted now.
    std::erase_if(folders, [&](const GeneratedFolder& f) { return roots.count(f.root) == 0; });
    std::set<std::string> present;
    for (const auto& folder : folders)
        present.insert(folder.path);
    // Needs the list as already pruned above, or paths of dropped folders would stay ticked.
    std::erase_if(selected, [&](const std::string& path) { return present.count(path) == 0; });
}

void BuildCacheState::dropScanDateWithoutLocations()
{
    // A scan that found nothing keeps its date while there is still a location to scan.
    if (folders.empty() && !hasScanLocation())
        scannedAt.reset();
}

void BuildCacheState::sortFoldersLargestFirst()
{
    std::stable_sort(folders.begin(), folders.end(),
                     [](const GeneratedFolder& a, const GeneratedFolder& b) { return a.bytes > b.bytes; });
}

}  // namespace bn
