/*
 * Narrows a scan to groups of identical files in steps. candidates keeps files that share a size,
 * needWholeRead picks those whose part digests also agree, batchEnd cuts the positions into calls,
 * and groupsByDigest forms the groups from the whole digests. The digest lists run parallel to the
 * candidates, so they must have the same length and order.
 */
#include "app/features/file_library/application/DuplicateRounds.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace bn::duplicate_rounds {

namespace {

// Size and digest as one key.
std::string keyOf(const EntryPtr& entry, const std::string& digest)
{
    // The colon keeps the two parts apart: without it, size 1 with digest "23" and size 12 with
    // digest "3" would give the same key.
    return std::to_string(entry->bytes) + ":" + digest;
}

}  // namespace

bool isDigest(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::vector<EntryPtr> candidates(const DesktopLibraryScan& scan)
{
    // The views point into the entries' own fileId strings, so the scan must outlive this set.
    std::unordered_set<std::string_view> files;
    files.reserve(scan.entries().size());
    std::unordered_map<std::int64_t, std::size_t> bucketOf;
    bucketOf.reserve(scan.entries().size());
    std::vector<std::vector<EntryPtr>> buckets;
    for (const EntryPtr& entry : scan.entries()) {
        // The insert comes last, so an entry dropped for another reason does not claim its fileId.
        if (entry->app || entry->bytes < 1 || entry->links > 1 || !files.insert(entry->fileId).second)
            continue;
        // Sizes 5, 7, 5 go to buckets 0, 1, 0: the map holds only indexes, and the vector keeps
        // the order of first meeting.
        auto [at, added] = bucketOf.try_emplace(entry->bytes, buckets.size());
        if (added)
            buckets.emplace_back();
        buckets[at->second].push_back(entry);
    }
    std::vector<EntryPtr> result;
    for (auto& bucket : buckets)
        if (bucket.size() >= 2)
            result.insert(result.end(), bucket.begin(), bucket.end());
    return result;
}

std::vector<std::size_t> needWholeRead(const std::vector<EntryPtr>& candidates, const std::vector<std::string>& parts)
{
    std::unordered_map<std::string, std::size_t> count;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!parts[i].empty())
            ++count[keyOf(candidates[i], parts[i])];
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (!parts[i].empty() && count[keyOf(candidates[i], parts[i])] >= 2)
            result.push_back(i);
    return result;
}

std::size_t batchEnd(const std::vector<EntryPtr>& candidates, const std::vector<std::size_t>& positions,
                     std::size_t from, bool whole)
{
    std::size_t end = from;
    std::int64_t bytes = 0;
    while (end < positions.size() && end - from < kBatchFiles) {
        const std::int64_t size = candidates[positions[end]]->bytes;
        // The first file is taken whatever its size, so a 2 GiB file forms a call of its own and
        // the caller moves forward. Two files of 600 MiB exceed the 1 GiB limit together and are
        // split.
        if (whole && end > from && bytes + size > kBatchBytes)
            break;
        bytes += size;
        ++end;
    }
    return end;
}

std::vector<DuplicateGroup> groupsByDigest(const std::vector<EntryPtr>& candidates,
                                           const std::vector<std::string>& digests)
{
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<DuplicateGroup> groups;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (digests[i].empty())
            continue;
        auto [at, added] = groupOf.try_emplace(keyOf(candidates[i], digests[i]), groups.size());
        if (added)
            groups.emplace_back();
        groups[at->second].push_back(candidates[i]->path);
    }
    std::vector<DuplicateGroup> result;
    // Groups of one are dropped only now, because a second file may turn up as late as the last
    // candidate.
    for (DuplicateGroup& group : groups)
        if (group.size() >= 2)
            result.push_back(std::move(group));
    return result;
}

}  // namespace bn::duplicate_rounds
