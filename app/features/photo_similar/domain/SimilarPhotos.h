#pragma once
// findSimilarPhotos: the similar-photo groups of a library, from the
// fingerprints a lookup gives (cache first, else the host's thumbnail).
#include <functional>
#include <optional>

#include "app/core/state/Future.h"
#include "app/features/photo_duplicates/domain/ExactDuplicates.h"
#include "app/features/photo_similar/domain/VisualFingerprint.h"
#include "app/services/media/ScanCancelled.h"

namespace bn {

using FingerprintLookup = std::function<Future<std::optional<VisualFingerprint>>(const MediaItem&)>;
using SimilarProgress = std::function<void(const MediaItem& item, int done, int total)>;

// The candidates: library images that are neither screenshots nor extra
// copies of an exact-duplicate group, in item order.
MediaItems similarCandidates(const MediaItems& items, const MediaGroups& duplicates);

// Fingerprints asked for ahead of the photo being placed, so the host can
// make several thumbnails at once.
inline constexpr std::size_t kLookupWindow = 64;

// Groups of at least 2 photos, anchor first, in the order the anchors were made.
Future<MediaGroups> findSimilarPhotos(const MediaItems& items, CancelCheck cancel, const MediaGroups& duplicates,
                                      FingerprintLookup lookup, SimilarProgress progress);

// Similar groups without the extra copies of the duplicate groups (an
// anchor that is an extra drops its group; groups under 2 are dropped).
MediaGroups withoutDuplicateExtras(const MediaGroups& similar, const MediaGroups& duplicates);

}  // namespace bn
