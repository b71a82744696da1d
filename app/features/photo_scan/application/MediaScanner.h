#pragma once
// MediaScanner: reads the whole accessible library for one scan, pages of
// images, then pages of videos, then the picked documents, and gives a fresh
// result with no analysis done. A cancel is noticed before and after every
// page request and after the document request.
#include <functional>
#include <memory>
#include <optional>

#include "app/core/state/Future.h"
#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/services/media/MediaGateway.h"
#include "app/services/media/ScanCancelled.h"

namespace bn {

using ItemsCallback = std::function<void(const MediaItems& items)>;
using ProgressCallback = std::function<void(const QString& stage, qint64 processed, std::optional<qint64> total)>;

inline const QString kNotAdvancedMessage = QStringLiteral("Media provider did not advance");

class MediaScanner {
public:
    // Pages in a row that bring no new uri before the listing counts as stuck.
    static constexpr int kMaxStalePages = 1000;

    explicit MediaScanner(std::shared_ptr<MediaGateway> gateway) : gateway_(std::move(gateway)) {}

    Future<ScanResultPtr> scan(const QString& token, CancelCheck cancel, qint64 minimum, ItemsCallback onItems,
                               ProgressCallback onProgress);

private:
    std::shared_ptr<MediaGateway> gateway_;
};

}  // namespace bn
