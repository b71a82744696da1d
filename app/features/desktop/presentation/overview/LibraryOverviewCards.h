#pragma once
// What the four library cards of the overview say: per category (duplicates,
// large, inactive, apps) its icon, label, line and count.
//
//   for (const LibraryCardText& card : libraryCardTexts(state.scan.get(), now)) …
#include <QDateTime>
#include <QString>
#include <array>

#include "app/features/desktop/domain/DesktopLibraryScan.h"

namespace bn {

struct LibraryCardText {
    DesktopLibraryCategory category;
    QString icon;
    QString label;
    QString line;
    QString count;  // "—" without a scan, "Compare" for duplicates not yet compared

    bool operator==(const LibraryCardText&) const = default;
};

// `scan` null: no scan yet.
std::array<LibraryCardText, 4> libraryCardTexts(const DesktopLibraryScan* scan, const QDateTime& now);

// The cards' columns for a width: 4 from 860, 2 from 440, else 1.
int libraryCardColumns(int width);
inline constexpr int kLibraryCardGap = 12;

}  // namespace bn
