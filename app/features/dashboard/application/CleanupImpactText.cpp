/*
 * Turns the local data's cleanup totals into display text: a headline with caption and flags for
 * the card, and a list of paragraphs for the totals sheet. Both start from the same two sums of
 * trashed and removed amounts, so card and sheet agree on the same totals. The functions keep no
 * state.
 */
#include "app/features/dashboard/application/CleanupImpactText.h"
#include "app/core/utils/CountText.h"

#include "app/core/utils/ByteFormat.h"

namespace bn {

namespace {

// Two large qint64 values added with a plain + could overflow, which is undefined, so both sums go
// through saturatingAdd.
qint64 totalBytes(const CleanupProgress& t) { return saturatingAdd(t.trashedBytes, t.removedBytes); }
qint64 totalItems(const CleanupProgress& t) { return saturatingAdd(t.trashedItems, t.removedItems); }

}  // namespace

CleanupImpactText cleanupImpactText(const LocalData& data)
{
    CleanupImpactText text;
    // Returning here leaves both flags at their false defaults, even when data.error is set, so
    // the card shows neither the note nor the retry.
    if (!data.loaded) {
        text.total = QStringLiteral("Unavailable");
        text.caption = QStringLiteral("Saved totals could not be read");
        return text;
    }
    const qint64 items = totalItems(data.cleanup);
    text.total = formatStorageBytes(totalBytes(data.cleanup));
    // The caption follows the item count, not the bytes: 2 trashed and 3 removed items give "5
    // items removed with BrightNook", and a sum of 1 takes the singular.
    text.caption = items == 0
                       ? QStringLiteral("No completed cleanups yet")
                       : QString::number(items) + (items == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
                             + QStringLiteral(" removed with BrightNook");
    text.recentlyDeletedNote = items > 0;
    text.saveFailed = data.error.has_value();
    return text;
}

QStringList cleanupTotalsParagraphs(const CleanupProgress& totals)
{
    QStringList paragraphs;
    paragraphs << formatStorageBytes(totalBytes(totals)) + QStringLiteral(" \u00b7 ")
                      + countText(totalItems(totals), QStringLiteral("item"), QStringLiteral("items"));
    paragraphs << QStringLiteral(
        "Counts the known file sizes of completed removals, including build caches. Failed, cancelled and unverified "
        "removals do not count. BrightNook Undo subtracts restored items.");
    paragraphs << QStringLiteral(
        "Recently Deleted and Trash can still occupy storage. Available space above is measured separately by your "
        "device.");
    // This paragraph is optional, so the list has four or five entries and the closing one has no
    // fixed index.
    if (totals.unknownSizeItems > 0)
        paragraphs << QString::number(totals.unknownSizeItems)
                          + QStringLiteral(" removed items had unknown sizes and are excluded from the byte total.");
    paragraphs << QStringLiteral(
        "Saved on this device, starting with this update. Earlier cleanups and restores made outside BrightNook are "
        "not "
        "tracked. File sizes can differ from disk space recovered.");
    return paragraphs;
}

}  // namespace bn
