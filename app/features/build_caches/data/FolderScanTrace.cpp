/*
 * Turns the ordered steps of a walk into the final list of folders. Between StartBegun and
 * StartDone, candidates gather in found_ and own_; StartDone moves them into known_, while
 * StartFailed discards them. Shared caches go straight into known_, so a failed start does not
 * take them along. result() then removes nesting across everything kept and empties known_, so it
 * is called once, after the last step.
 */
#include "app/features/build_caches/data/FolderScanTrace.h"

#include <algorithm>

#include "base/Utf8.h"

namespace bn {

std::string FolderScanStep::key() const
{
    // A path cannot hold a NUL, so the separators keep "a" + "bc" apart from "ab" + "c".
    std::string key;
    key.reserve(root.size() + path.size() + project.size() + kind.size() + 3);
    key.append(root).push_back('\0');
    key.append(path).push_back('\0');
    key.append(project).push_back('\0');
    key.append(kind);
    return key;
}

void sortFoldersLargestFirst(std::vector<GeneratedFolder>& folders)
{
    // The path breaks ties, so folders of equal size do not end up in hash map order.
    std::sort(folders.begin(), folders.end(), [](const GeneratedFolder& a, const GeneratedFolder& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.path < b.path;
    });
}

bool FolderScanSettler::coveredBy(const FolderMap& map, const std::string& path)
{
    if (map.empty())
        return false;
    if (map.count(path))
        return true;
    // Looks up each parent in turn: for /a/b/c that is /a/b, then /a. Only whole names are cut
    // off, so /a/b does not cover /a/bc.
    for (auto pos = path.rfind('/'); pos != std::string::npos && pos > 0; pos = path.rfind('/', pos - 1))
        if (map.count(path.substr(0, pos)))
            return true;
    return false;
}

std::optional<GeneratedFolder> FolderScanSettler::measure(const FolderScanStep& step)
{
    // A path that is not UTF-8 cannot travel over the channel: left out.
    if (!isValidUtf8(step.path)) {
        hooks_.skipped(step.path);
        return std::nullopt;
    }
    return hooks_.measure(step);
}

void FolderScanSettler::settle(const FolderScanStep& step)
{
    switch (step.type) {
    case FolderScanStep::Type::StartBegun:
        own_.clear();
        found_.clear();
        return;
    case FolderScanStep::Type::Candidate: {
        // Within one start only an exact repeat is dropped here; nesting inside the same start is
        // left to result().
        if (own_.count(step.path) || coveredBy(known_, step.path))
            return;  // already measured
        auto measured = measure(step);
        if (!measured)
            return;
        own_.emplace(step.path, *measured);
        found_.push_back(std::move(*measured));
        return;
    }
    case FolderScanStep::Type::SharedCache: {
        auto measured = measure(step);
        if (measured && hooks_.allowed(*measured))
            known_.insert_or_assign(step.path, std::move(*measured));
        return;
    }
    case FolderScanStep::Type::Skipped:
        hooks_.skipped(step.path);
        return;
    case FolderScanStep::Type::StartDone:
        sortFoldersLargestFirst(found_);
        // try_emplace leaves a folder that is already known as it is.
        for (const auto& folder : found_)
            known_.try_emplace(folder.path, folder);
        startFound_ = std::move(found_);
        found_.clear();
        own_.clear();
        if (hooks_.walked)
            hooks_.walked(step.path);
        return;
    case FolderScanStep::Type::StartFailed:
        found_.clear();
        own_.clear();
        hooks_.skipped(step.path);
        return;
    }
}

std::vector<GeneratedFolder> FolderScanSettler::result()
{
    // Drop folders nested in another kept folder (shortest paths first).
    std::vector<GeneratedFolder> all;
    all.reserve(known_.size());
    for (auto& [path, folder] : known_)
        all.push_back(std::move(folder));
    known_.clear();
    // A parent's path is shorter than its child's, so it is in kept before the child is tested,
    // even when the child was found first.
    std::sort(all.begin(), all.end(), [](const GeneratedFolder& a, const GeneratedFolder& b) {
        return a.path.size() != b.path.size() ? a.path.size() < b.path.size() : a.path < b.path;
    });
    FolderMap kept;
    std::vector<GeneratedFolder> out;
    for (auto& folder : all) {
        if (coveredBy(kept, folder.path))
            continue;
        kept.emplace(folder.path, folder);
        out.push_back(std::move(folder));
    }
    sortFoldersLargestFirst(out);
    return out;
}

}  // namespace bn
