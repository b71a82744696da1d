/*
 * Turns a scan result and the chosen filters into the ordered list of items to show. In
 * categoryListing, large files go straight to their own filter, categories without an age filter
 * keep result order, and the other three are cut by age, then sorted. The small functions beside
 * it supply labels, starting values and checks. Nothing here keeps state, and the caller passes in
 * the current time.
 */
#include "app/features/cleanup/presentation/CategoryListing.h"

#include <algorithm>

namespace bn {

QString screenshotSortLabel(ScreenshotSort sort)
{
    switch (sort) {
    case ScreenshotSort::Newest:
        return QStringLiteral("Newest");
    case ScreenshotSort::Oldest:
        return QStringLiteral("Oldest");
    case ScreenshotSort::Largest:
        return QStringLiteral("Largest");
    }
    return {};
}

int startingAgeDays(CleanupCategory category) { return category == CleanupCategory::OldPhotos ? 365 : 0; }

bool hasAgeFilter(CleanupCategory category)
{
    return category == CleanupCategory::Screenshots || category == CleanupCategory::ScreenRecordings
           || category == CleanupCategory::OldPhotos;
}

// An empty list counts as known, because std::all_of finds no item that fails.
bool allSizesKnown(const MediaItems& items)
{
    return std::all_of(items.begin(), items.end(), [](const MediaItem& item) { return item.sizeKnown; });
}

MediaItems categoryListing(const ScanResult& result, CleanupCategory category, const CategoryFilters& filters,
                           qint64 nowSecs)
{
    if (category == CleanupCategory::LargeFiles)
        return largeFiles(result.items(), result.minimum(), filters.kind);
    MediaItems items = result.categoryItems(category, nowSecs);
    if (!hasAgeFilter(category))
        return items;
    // With even one size missing, an order by size would mislead, so Newest takes over for this
    // call; the caller's filters stay as they are.
    const ScreenshotSort sort =
        filters.sort == ScreenshotSort::Largest && !allSizesKnown(items) ? ScreenshotSort::Newest : filters.sort;
    if (filters.ageDays > 0) {
        // The cast makes the product 64-bit, as an int would overflow past 24855 days. For 30 days
        // the cut-off is 2592000 seconds before now; an item dated exactly then is dropped, and so
        // is one whose date is 0 or less.
        const qint64 before = nowSecs - qint64(filters.ageDays) * 86400;
        std::erase_if(items, [&](const MediaItem& item) { return !(item.date > 0 && item.date < before); });
    }
    std::stable_sort(items.begin(), items.end(), [sort](const MediaItem& a, const MediaItem& b) {
        switch (sort) {
        case ScreenshotSort::Newest:
            return a.date > b.date;
        case ScreenshotSort::Oldest:
            return a.date < b.date;
        case ScreenshotSort::Largest:
            return a.size > b.size;
        }
        return false;
    });
    return items;
}

}  // namespace bn
