#pragma once
// What the category screen lists for its filters: the category's items of a
// result, narrowed by the type filter (large files) or the age filter and
// sorted (screenshots, screen recordings, older photos). Sorts are stable
// over result order.
#include "app/features/photo_large_files/domain/LargeFiles.h"
#include "app/features/photo_scan/domain/ScanResult.h"

namespace bn {

enum class ScreenshotSort { Newest, Oldest, Largest };
QString screenshotSortLabel(ScreenshotSort sort);

struct CategoryFilters {
    FileKind kind = FileKind::All;
    ScreenshotSort sort = ScreenshotSort::Newest;
    int ageDays = 0;  // 0: any age
};

// The age filter's starting value: 365 for older photos, else 0.
int startingAgeDays(CleanupCategory category);
// Whether the category has the age and sort filters.
bool hasAgeFilter(CleanupCategory category);
// "Largest" is offered only when every item of the category has a known size.
bool allSizesKnown(const MediaItems& items);

MediaItems categoryListing(const ScanResult& result, CleanupCategory category, const CategoryFilters& filters,
                           qint64 nowSecs);

}  // namespace bn
