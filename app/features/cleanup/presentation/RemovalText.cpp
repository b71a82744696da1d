/*
 * Composes the confirmation's title and text and the report that follows, without touching any
 * widget or state. The text is worked out from the selected items and the duplicate groups, the
 * report from the controller's reply.
 */
#include "app/features/cleanup/presentation/RemovalText.h"
#include "app/core/utils/CountText.h"

#include <QSet>

#include "app/core/utils/ByteFormat.h"

namespace bn {

QString removalTitle(qsizetype count)
{
    return count == 1 ? QStringLiteral("Permanently delete 1 file?")
                      : QStringLiteral("Permanently delete %1 files?").arg(count);
}

QString removalText(const MediaItems& selected, const MediaGroups& duplicates, const std::optional<QString>& detail)
{
    QSet<QString> uris;
    qint64 total = 0;
    bool allKnown = true;
    for (const MediaItem& item : selected) {
        uris.insert(item.uri);
        // Adding stops at the largest value instead of overflowing. The total is shown only if
        // each size is known; one unknown size among three items makes the text say "3 items
        // selected." instead.
        total = saturatingAdd(total, item.size);
        allKnown = allKnown && item.sizeKnown;
    }
    // Counts the groups in which no copy would survive. With a, b and c selected, the group {a, b}
    // counts and {c, d} does not, because d is kept.
    const auto whole = std::count_if(duplicates.begin(), duplicates.end(), [&](const MediaItems& group) {
        return std::all_of(group.begin(), group.end(), [&](const MediaItem& m) { return uris.contains(m.uri); });
    });
    QString text;
    if (detail)
        text += *detail + QStringLiteral("\n\n");
    text += allKnown ? formatStorageBytes(total)
                     : countText(qint64(selected.size()), QStringLiteral("item"), QStringLiteral("items"));
    text += QStringLiteral(
        " selected.\n\nThis cannot be undone. Android will ask for media confirmation. Selected "
        "documents may be deleted immediately.");
    if (whole >= 1)
        text += whole == 1 ? QStringLiteral("\n\nEvery copy in 1 group is selected. None will be kept.")
                           : QStringLiteral("\n\nEvery copy in %1 groups is selected. None will be kept.").arg(whole);
    return text;
}

std::optional<QString> removalReport(const DeletionReply& reply)
{
    // The order of these checks matters: a refusal is silent, a reply without an outcome has at
    // most its message to show, and a cancelled outcome is reported without counts.
    if (reply.refused)
        return std::nullopt;
    if (!reply.outcome)
        return reply.message;
    const DeletionOutcome& outcome = *reply.outcome;
    if (outcome.cancelled)
        return QStringLiteral("Deletion cancelled.");
    const qsizetype removed = outcome.removed.size();
    // Zero counts of failed and unverified items are left out. Three removed and one failed gives
    // "3 removals confirmed. 1 failed."
    QString report = QStringLiteral("%1 %2 confirmed.")
                         .arg(removed)
                         .arg(removed == 1 ? QStringLiteral("removal") : QStringLiteral("removals"));
    if (!outcome.failed.isEmpty())
        report += QStringLiteral(" %1 failed.").arg(outcome.failed.size());
    if (!outcome.unverified.isEmpty())
        report += QStringLiteral(" %1 unverified.").arg(outcome.unverified.size());
    if (reply.message)
        report += u' ' + *reply.message;
    return report;
}

}  // namespace bn
