/*
 * Pairs a hash for lookups with a queue that remembers insertion order for eviction; both hold the
 * same keys.
 */
#include "app/features/photo_similar/domain/AnalysisCache.h"

namespace bn {

bool AnalysisCache::contains(const MediaItem& item) const
{
    return !item.revision.isEmpty() && entries_.contains({item.uri, item.revision});
}

std::optional<VisualFingerprint> AnalysisCache::get(const MediaItem& item) const
{
    // A missing key also gives nullopt, just like a recorded failure, so ask contains() first.
    return entries_.value({item.uri, item.revision});
}

void AnalysisCache::put(const MediaItem& item, const std::optional<VisualFingerprint>& print)
{
    if (item.revision.isEmpty())
        return;
    const Key key{item.uri, item.revision};
    // Replacing a known key evicts nothing and keeps its place in the queue. With capacity 0 the
    // newest entry is still stored.
    if (!entries_.contains(key)) {
        while (entries_.size() >= qsizetype(capacity_) && !order_.empty()) {
            entries_.remove(order_.front());
            order_.pop_front();
        }
        order_.push_back(key);
    }
    entries_.insert(key, print);
}

}  // namespace bn
