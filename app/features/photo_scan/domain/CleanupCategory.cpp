/*
 * Maps each cleanup category to a title, an icon name and an explanatory paragraph. The three
 * functions are independent switches over the same enum and hold no state. None has a default
 * branch, so a compiler that warns about unhandled enumerators can point at all three when a
 * category is added.
 */
#include "app/features/photo_scan/domain/CleanupCategory.h"

namespace bn {

QString categoryTitle(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return QStringLiteral("Duplicate photos");
    case CleanupCategory::Similar:
        return QStringLiteral("Similar photos");
    case CleanupCategory::LargeFiles:
        return QStringLiteral("Large files");
    case CleanupCategory::Screenshots:
        return QStringLiteral("Screenshots");
    case CleanupCategory::ScreenRecordings:
        return QStringLiteral("Screen recordings");
    case CleanupCategory::OldPhotos:
        return QStringLiteral("Older photos");
    }
    // Reached only for a value outside the six enumerators, such as one cast from another integer.
    // The null QString returned then counts as empty.
    return {};
}

QString categoryIcon(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return QStringLiteral("content_copy_outlined");
    case CleanupCategory::Similar:
        return QStringLiteral("photo_library_outlined");
    case CleanupCategory::LargeFiles:
        return QStringLiteral("folder_outlined");
    case CleanupCategory::Screenshots:
        return QStringLiteral("screenshot_outlined");
    case CleanupCategory::ScreenRecordings:
        return QStringLiteral("videocam_outlined");
    case CleanupCategory::OldPhotos:
        return QStringLiteral("history_outlined");
    }
    return {};
}

QString categoryDetails(CleanupCategory category)
{
    switch (category) {
    case CleanupCategory::Duplicates:
        return QStringLiteral(
            "Compare matching, locally available single-file photos. Suggested selection keeps one "
            "copy. Live Photos and edited or compound assets are excluded from exact-duplicate "
            "suggestions.");
    // The last sentence must stay in step with ScanResult::reviewBytes, which never reads the
    // similar groups. A similar photo adds to that sum only when it also counts as a large file, a
    // screenshot or a duplicate extra.
    case CleanupCategory::Similar:
        return QStringLiteral(
            "Visual suggestions use thumbnail patterns, colors, and proportions. They are not proof "
            "of identical contents. Screenshots, blank images, and extra exact copies are excluded. "
            "Review each photo; nothing is selected automatically. Similar-photo sizes are not added "
            "to estimated cleanup space.");
    case CleanupCategory::LargeFiles:
        return QStringLiteral(
            "Review accessible files by size. Documents and downloads require a separate file "
            "selection in Settings.");
    case CleanupCategory::Screenshots:
        return QStringLiteral(
            "Review screenshots identified from Photos metadata and filenames. Only you decide which "
            "ones to remove.");
    case CleanupCategory::ScreenRecordings:
        return QStringLiteral(
            "Recordings identified by Photos metadata or filenames. Review each video before "
            "removing it.");
    // The age test itself runs in ScanResult::categoryItems, against the time its caller passes
    // in, so this wording has to follow isOlderPhoto if that limit changes.
    case CleanupCategory::OldPhotos:
        return QStringLiteral(
            "Photos from a year ago or earlier. Age is a filter, not a reason to delete. Nothing is "
            "selected automatically.");
    }
    return {};
}

}  // namespace bn
