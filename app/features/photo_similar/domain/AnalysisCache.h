#pragma once
// Fingerprints kept for the app run, known failures included, keyed by the
// item's uri and revision (an item without a revision is never cached). The
// oldest entry goes first once the cache holds kCapacity entries.
#include <QHash>
#include <QString>
#include <deque>
#include <optional>
#include <utility>

#include "app/features/photo_similar/domain/VisualFingerprint.h"

namespace bn {

class AnalysisCache {
public:
    static constexpr std::size_t kCapacity = 20'000;
    explicit AnalysisCache(std::size_t capacity = kCapacity) : capacity_(capacity) {}

    bool contains(const MediaItem& item) const;
    // The cached value (which may be none); only meaningful when contains().
    std::optional<VisualFingerprint> get(const MediaItem& item) const;
    void put(const MediaItem& item, const std::optional<VisualFingerprint>& print);
    std::size_t size() const { return entries_.size(); }

private:
    using Key = std::pair<QString, QString>;  // uri, revision: no separator to collide
    std::size_t capacity_;
    QHash<Key, std::optional<VisualFingerprint>> entries_;
    std::deque<Key> order_;  // insertion order
};

}  // namespace bn
