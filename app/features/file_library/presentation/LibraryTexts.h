#pragma once
// The fixed texts of the library review pages.
#include <QDateTime>
#include <QString>

#include "app/features/file_library/domain/DesktopLibraryScan.h"

namespace bn::library_review_text {

// "Duplicate files", "Large files", "Not opened recently", "Applications".
QString categoryLabel(DesktopLibraryCategory category);
// The body of "About this review".
QString about(DesktopLibraryCategory category);
QString appsRemovalNote();
// "Mar 14": the short month-and-day form of desktop screens.
QString shortDate(const QDateTime& time);
// "Mar 14 2025": with the year, for last-opened dates.
QString shortDateWithYear(const QDateTime& time);
// The chip of an age filter: "30+ days", "Unknown history", "All apps".
QString daysLabel(int days);
// The drop-down text of a minimum size: "All sizes" for 0.
QString minimumLabel(qint64 bytes);
QString itemChanged();
// The empty list of an age review that left out `count` items only because
// they were created within the days.
QString createdLatelyNote(qint64 count, int days, bool apps);

}  // namespace bn::library_review_text
