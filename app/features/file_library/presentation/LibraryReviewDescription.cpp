/*
 * Fills in the page parts, words and access kinds of a review from its category and the downloads
 * flag. Applications take a branch of their own and return early; the other categories share the
 * file wording, varied a little for downloads. The access kind stored here later decides which
 * grant `hasAccess` looks at.
 */
#include "app/features/file_library/presentation/LibraryReviewDescription.h"

#include "app/features/file_library/presentation/LibraryTexts.h"
#include "protocol/Location.h"

namespace bn {

namespace kind = protocol::location_kind;

QString LibraryReviewDescription::items(qint64 count) const
{
    // Only 1 takes the singular, so 0 gives "files".
    return QString::fromLatin1(count == 1 ? itemOne : itemMany);
}

bool LibraryReviewDescription::hasAccess(const DesktopLibraryState& state) const
{
    if (accessKind == kind::applications)
        return state.appAccess();
    if (accessKind == kind::downloads)
        return state.downloadAccess();
    // Any other kind, an unset one included, is answered by file access.
    return state.fileAccess();
}

LibraryReviewDescription LibraryReviewDescription::of(DesktopLibraryCategory category, bool downloadsOnly)
{
    LibraryReviewDescription review;
    review.category = category;
    review.downloadsOnly = downloadsOnly;
    // The three part flags follow the category alone; a downloads review made with `Large`
    // therefore gets the size filter.
    review.groups = category == DesktopLibraryCategory::Duplicates;
    review.sizeFilter = category == DesktopLibraryCategory::Large;
    review.ageFilter = category == DesktopLibraryCategory::Inactive || category == DesktopLibraryCategory::Apps;
    review.title = downloadsOnly ? QStringLiteral("Downloads") : library_review_text::categoryLabel(category);
    if (category == DesktopLibraryCategory::Apps) {
        review.appBarTitle = QStringLiteral("Review applications");
        review.itemOne = "application";
        review.itemMany = "applications";
        review.chooseLabel = QStringLiteral("Choose Applications");
        review.addLabel = QStringLiteral("Choose Applications folder");
        review.emptyHint = QStringLiteral("Choose an Applications folder or try a different filter.");
        review.removalNote = library_review_text::appsRemovalNote();
        review.accessKind = kind::applications;
        review.addKind = kind::applications;
        return review;
    }
    // From here on `itemOne` and `itemMany` keep their defaults and the removal note stays empty.
    review.appBarTitle = QStringLiteral("Review files");
    review.chooseLabel = downloadsOnly ? QStringLiteral("Choose Downloads") : QStringLiteral("Choose folder");
    review.addLabel = QStringLiteral("Add folder");
    review.emptyHint = QStringLiteral("Choose a folder or try a different filter.");
    review.accessKind = downloadsOnly ? kind::downloads : kind::files;
    // Differs from `accessKind` for downloads: the first button asks for Downloads, the add button
    // for a general folder.
    review.addKind = kind::files;
    return review;
}

}  // namespace bn
