#pragma once
// What sets one library review apart from the others: the parts of the page
// it shows, its words, and the access it asks for. The review page reads
// these fields and never tests the category itself, so a new review is a new
// description (and its lists in LibraryReview).
//
//   const auto review = LibraryReviewDescription::of(DesktopLibraryCategory::Apps, false);
//   subtitle = review.items(count);  // "3 applications"
#include <QString>
#include <string>

#include "app/features/file_library/application/DesktopLibraryState.h"
#include "app/features/file_library/domain/DesktopLibraryScan.h"

namespace bn {

struct LibraryReviewDescription {
    DesktopLibraryCategory category = DesktopLibraryCategory::Duplicates;
    bool downloadsOnly = false;

    // The page's parts.
    bool groups = false;      // duplicate groups: kept copies, the comparison, "Select extra copies", what copies take
    bool sizeFilter = false;  // the minimum-size drop-down
    bool ageFilter = false;   // the day chips and last-opened dates; a removal promises the age it was chosen at

    // Words.
    QString appBarTitle;  // "Review files", "Review applications"
    QString title;        // the header: the category's label, or "Downloads"
    const char* itemOne = "file";
    const char* itemMany = "files";
    QString chooseLabel;  // the first button without access: "Choose folder", "Choose Downloads", ...
    QString addLabel;     // the button that adds a location once access is there
    QString emptyHint;    // the empty panel's line
    QString removalNote;  // the removal dialog's note ("" for none)

    // Access: the grant the first button asks for, and the one "Add folder" adds.
    std::string accessKind;
    std::string addKind;

    // "1 file", "3 applications" (the number not included).
    QString items(qint64 count) const;
    // Whether the library holds the access this review lists from.
    bool hasAccess(const DesktopLibraryState& state) const;

    static LibraryReviewDescription of(DesktopLibraryCategory category, bool downloadsOnly);
};

}  // namespace bn
