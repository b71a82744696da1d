#pragma once
// What the four library cards of the overview say: per category (duplicates,
// large, inactive, apps) its icon, label, line and count, and on the
// duplicates card what the extra copies take ("337.4 MiB can be freed").
//
//   for (const LibraryCardText& card : libraryCardTexts(state.scan.get(), now)) …
#include <QDateTime>
#include <QString>
#include <array>

#include "app/features/file_library/domain/DesktopLibraryScan.h"

namespace bn {

struct LibraryCardText {
    DesktopLibraryCategory category;
    QString icon;
    QString label;
    QString line;
    QString count;   // "—" without a scan, "Compare" for duplicates not yet compared
    QString detail;  // duplicates: what removing the extra copies would free; "" when nothing

    bool operator==(const LibraryCardText&) const = default;
};

// `scan` null: no scan yet.
std::array<LibraryCardText, 4> libraryCardTexts(const DesktopLibraryScan* scan, const QDateTime& now);
// "9 extra copies · 337.4 MiB can be freed" (the duplicates review), or
// "337.4 MiB can be freed" (its card); "" before a comparison or without copies.
QString freeableText(const DesktopLibraryScan* scan, bool withCount);

// The cards' columns for a width: 4 from 860, 2 from 440, else 1.
int libraryCardColumns(int width);
inline constexpr int kLibraryCardGap = 12;

}  // namespace bn
