#pragma once
// LibraryAnalysis: the per-category work of a check on demand: content
// digests for exact duplicates, visual fingerprints for similar photos, and
// sizes for large files. One is made for every check.
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

#include "app/core/state/Future.h"
#include "app/features/photo_scan/domain/ScanResult.h"
#include "app/features/photo_similar/domain/AnalysisCache.h"
#include "app/features/photo_similar/domain/SimilarPhotos.h"
#include "app/services/media/MediaGateway.h"
#include "app/services/media/ScanCancelled.h"

namespace bn {

using AnalysisItemCallback = std::function<void(const MediaItem& item)>;
using AnalysisProgress = std::function<void(const QString& stage, qint64 done, qint64 total)>;
// The uris of the items a check could not use, each once however many of its
// steps failed on it.
using SkippedUris = std::shared_ptr<QSet<QString>>;

inline const QString kComparingStage = QStringLiteral("Comparing file contents");
inline const QString kSimilarStage = QStringLiteral("Finding similar photos");
inline const QString kMeasuringStage = QStringLiteral("Measuring file sizes");

class LibraryAnalysis {
public:
    LibraryAnalysis(std::shared_ptr<MediaGateway> gateway, std::shared_ptr<AnalysisCache> cache)
        : gateway_(std::move(gateway)),
          cache_(std::move(cache))
    {}

    Future<ScanResultPtr> run(const ScanResultPtr& result, CleanupCategory category, const QString& token,
                              CancelCheck cancel, AnalysisItemCallback onItem, AnalysisProgress onProgress);

    // Cache first, else the host's thumbnail reduced to a fingerprint. A
    // failed request, a missing thumbnail or one that cannot be decoded is
    // not cached (it is tried again next time) and its uri joins
    // `unavailable` when given.
    FingerprintLookup fingerprintLookup(CancelCheck cancel, SkippedUris unavailable = {}) const;

private:
    // Each step adds the uris it could not use to `skipped`, and counts in
    // the result's skipped items only those no earlier step of the check had.
    Future<ScanResultPtr> duplicates(const ScanResultPtr& result, const QString& token, CancelCheck cancel,
                                     AnalysisItemCallback onItem, AnalysisProgress onProgress, SkippedUris skipped);
    Future<ScanResultPtr> similar(const ScanResultPtr& result, CancelCheck cancel, AnalysisItemCallback onItem,
                                  AnalysisProgress onProgress, SkippedUris skipped);
    Future<ScanResultPtr> sizes(const ScanResultPtr& result, const QString& token, CancelCheck cancel,
                                AnalysisItemCallback onItem, AnalysisProgress onProgress);

    std::shared_ptr<MediaGateway> gateway_;
    std::shared_ptr<AnalysisCache> cache_;
};

}  // namespace bn
