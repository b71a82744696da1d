#pragma once
// Exact duplicates: photos with the same byte size and the same host digest.
// Candidates are put into pre-groups first so the host is asked for as few
// digests as possible; a group's first item (the oldest) is the copy kept by
// default.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/state/Future.h"
#include "app/services/media/MediaRecords.h"
#include "app/services/media/ScanCancelled.h"

namespace bn {

using MediaGroups = std::vector<MediaItems>;

// A library image that may be compared byte for byte and is not known to be empty.
bool isDuplicateCandidate(const MediaItem& item);
// The candidates of `items` in pre-groups (first-seen key order); only groups
// of at least 2 are returned, since only their members need a digest.
MediaGroups duplicatePreGroups(const MediaItems& items);

using DigestLookup = std::function<Future<std::optional<QString>>(const MediaItem&)>;
using CountProgress = std::function<void(int done, int total)>;

// The items whose digest decides: library images of at least 1 byte that may
// be compared, in size groups of at least 2, group after group.
MediaItems duplicateLookups(const MediaItems& items);
// Groups `items` by size and digest; fails with scanCancelled() when `cancel` answers true.
Future<MediaGroups> findDuplicates(const MediaItems& items, CancelCheck cancel, DigestLookup digest,
                                   CountProgress progress);
// How much of a file the cheap first digest covers: photos that differ
// almost always differ in their first blocks (headers, dates, the start of
// the picture data), so only real copies pay for the full digest.
inline constexpr qint64 kHeadDigestBytes = 4 * 1024;
// The items whose full digest decides, given digests of their heads: the
// members of size-and-head groups of at least 2, group after group. A group
// is still decided by the full digest (equal heads prove nothing).
MediaItems fullDigestLookups(const std::vector<std::pair<MediaItem, QString>>& headDigested);
// Groups by size and digest, given the digests in lookup order; each group
// oldest first, groups in first-seen key order.
MediaGroups groupByDigest(const std::vector<std::pair<MediaItem, QString>>& digested);

// Every deletable, unprotected copy; the first copy of a group without
// protected members is kept.
QSet<QString> suggestedDuplicateSelection(const MediaGroups& groups, const QSet<QString>& protectedUris);

inline constexpr int kMaxDeletionSelection = 500;
// The selection with this group's extras added (up to 500 uris in all).
QStringList selectGroupExtras(const MediaItems& group, const QStringList& selection,
                              const QSet<QString>& protectedUris);

}  // namespace bn
