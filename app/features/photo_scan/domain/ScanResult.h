#pragma once
// ScanResult: the immutable outcome of one photo-library scan with its
// analyses. Results are shared as ScanResultPtr and compared by identity;
// `lineage` ties a scan's result to its later analyses and removals.
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

#include "app/features/photo_duplicates/domain/ExactDuplicates.h"
#include "app/features/photo_scan/domain/CleanupCategory.h"
#include "app/services/media/MediaRecords.h"

namespace bn {

struct ScanLineage {};
using LineagePtr = std::shared_ptr<const ScanLineage>;

class ScanResult;
using ScanResultPtr = std::shared_ptr<const ScanResult>;

class ScanResult {
public:
    struct Fields {
        MediaItems items;
        bool duplicatesChecked = false;
        bool similarChecked = false;
        bool sizesChecked = false;  // the stored flag
        MediaGroups duplicates;
        MediaGroups similarGroups;
        qint64 minimum = 0;
        qint64 skipped = 0;
        LineagePtr lineage;  // null: a new one
    };
    static ScanResultPtr make(Fields fields);

    const MediaItems& items() const { return f_.items; }
    const LineagePtr& lineage() const { return f_.lineage; }
    bool duplicatesChecked() const { return f_.duplicatesChecked; }
    bool similarChecked() const { return f_.similarChecked; }
    const MediaGroups& duplicates() const { return f_.duplicates; }
    const MediaGroups& similar() const { return f_.similarGroups; }
    qint64 minimum() const { return f_.minimum; }
    qint64 skipped() const { return f_.skipped; }

    // The stored flag, or every size known.
    bool sizesChecked() const;
    // Whether the category's check has run (always for the three without one).
    bool isChecked(CleanupCategory category) const;
    qint64 accessibleMediaBytes() const;            // saturating
    std::optional<qint64> knownMediaBytes() const;  // none when a library item's size is unknown
    MediaItems categoryItems(CleanupCategory category, qint64 nowSecs) const;
    qint64 reviewBytes(const QSet<QString>& protectedUris, qint64 nowSecs) const;

    // This (the previous) result merged with a fresh scan.
    ScanResultPtr refreshed(const ScanResult& fresh) const;
    ScanResultPtr without(const QSet<QString>& uris) const;
    struct Analysis {
        std::optional<MediaGroups> duplicates;
        qint64 extraSkipped = 0;
        std::optional<MediaItems> measuredItems;
        std::optional<MediaGroups> similar;
        std::optional<bool> sizesChecked;
    };
    ScanResultPtr analyzed(Analysis analysis) const;

    nlohmann::ordered_json toJson() const;

private:
    explicit ScanResult(Fields fields) : f_(std::move(fields)) {}
    Fields f_;
};

}  // namespace bn
