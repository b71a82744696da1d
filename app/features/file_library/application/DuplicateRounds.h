#pragma once
// The steps of the duplicate check that need no host: which files could be
// copies of one another, which of them a part digest could not tell apart
// and so must be read whole, how the calls are cut, and the groups the whole
// digests make. Pure functions, run off the UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/features/file_library/domain/DesktopLibraryScan.h"

namespace bn::duplicate_rounds {

// Files per host call, and bytes per call of whole reads (at least one file).
inline constexpr std::size_t kBatchFiles = 16384;
inline constexpr std::int64_t kBatchBytes = std::int64_t(1) << 30;

// Exactly 64 lowercase hexadecimal digits.
bool isDigest(const std::string& text);

// The files that could be copies of one another: not applications, not
// empty, one link, one entry per file, in buckets of equal size with two or
// more files; buckets in the order their size was first met, entries in scan
// order within a bucket.
std::vector<EntryPtr> candidates(const DesktopLibraryScan& scan);

// The positions (ascending) of candidates whose part digest equals that of
// another candidate of the same size; `parts[i]` empty: no part digest.
std::vector<std::size_t> needWholeRead(const std::vector<EntryPtr>& candidates, const std::vector<std::string>& parts);

// The end of the call that starts at `from` in `positions`: at most
// kBatchFiles files and, for whole reads, at most kBatchBytes of them.
std::size_t batchEnd(const std::vector<EntryPtr>& candidates, const std::vector<std::size_t>& positions,
                     std::size_t from, bool whole);

// Files whose size and whole digest agree, groups of two or more in the
// order their first file comes among the candidates, each in candidate order;
// `digests[i]` empty: no whole digest.
std::vector<DuplicateGroup> groupsByDigest(const std::vector<EntryPtr>& candidates,
                                           const std::vector<std::string>& digests);

}  // namespace bn::duplicate_rounds
