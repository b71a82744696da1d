/*
 * Builds the overview's card texts from a scan and the given time, which the scan's counts use.
 * The fixed texts come first, then label and count are filled in per card, and freeableText adds
 * the duplicates card's detail. A null scan is allowed throughout and gives placeholders or empty
 * text.
 */
#include "app/features/file_library/application/LibraryOverviewCards.h"

#include "app/core/utils/ByteFormat.h"

namespace bn {

std::array<LibraryCardText, 4> libraryCardTexts(const DesktopLibraryScan* scan, const QDateTime& now)
{
    using C = DesktopLibraryCategory;
    std::array<LibraryCardText, 4> cards{{
        {C::Duplicates, QStringLiteral("content_copy_outlined"), QString(),
         QStringLiteral("Copies with identical contents"), QString()},
        {C::Large, QStringLiteral("description_outlined"), QString(), QStringLiteral("Files over 100 MiB"), QString()},
        {C::Inactive, QStringLiteral("history"), QString(), QStringLiteral("No recorded use in 30+ days"), QString()},
        {C::Apps, QStringLiteral("apps_outlined"), QString(), QStringLiteral("Size and last-opened date"), QString()},
    }};
    // Counts are matched to cards by position, so the cards above must stay in the order that
    // counts() uses.
    const std::array<std::int64_t, 4> counts = scan ? scan->counts(now) : std::array<std::int64_t, 4>{};
    for (std::size_t i = 0; i < cards.size(); ++i) {
        LibraryCardText& card = cards[i];
        card.label = QString::fromUtf8(label(card.category));
        if (!scan)
            card.count = noSizeText();
        else if (card.category == C::Duplicates && !scan->duplicatesChecked())
            card.count = QStringLiteral("Compare");
        else
            card.count = QString::number(counts[i]);
    }
    // Index 0 is the duplicates card; reordering the cards must move this too.
    cards[0].detail = freeableText(scan, false);
    return cards;
}

QString freeableText(const DesktopLibraryScan* scan, bool withCount)
{
    if (!scan || !scan->duplicatesChecked() || scan->groups().empty())
        return QString();
    const QString freed = QStringLiteral("%1 can be freed").arg(formatBytes(scan->freeableDuplicateBytes()));
    if (!withCount)
        return freed;
    std::int64_t copies = 0;
    // One file of each group is not extra: groups of 3 and 2 files give 2 + 1 = 3 copies.
    for (const DuplicateGroup& group : scan->groups())
        copies += static_cast<std::int64_t>(group.size()) - 1;
    return QStringLiteral("%1 %2 · %3")
        .arg(copies)
        .arg(copies == 1 ? QStringLiteral("extra copy") : QStringLiteral("extra copies"), freed);
}

int libraryCardColumns(int width)
{
    // The limits are inclusive: 860 gives 4 columns, 859 gives 2, 439 gives 1.
    if (width >= 860)
        return 4;
    if (width >= 440)
        return 2;
    return 1;
}

}  // namespace bn
