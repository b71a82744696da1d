/*
 * Builds the English wording of the library review pages: paragraphs picked by category, and short
 * labels worked out from dates, day counts and byte sizes. Nothing is kept between calls, so the
 * functions can be called in any order. Dates use US English names whatever the system language
 * is, which matches the untranslated sentences around them.
 */
#include "app/features/file_library/presentation/LibraryTexts.h"

#include <QLocale>

#include "app/core/platform/Platform.h"
#include "app/core/utils/ByteFormat.h"
#include "app/core/utils/CountText.h"

namespace bn::library_review_text {

QString categoryLabel(DesktopLibraryCategory category) { return QString::fromLatin1(label(category)); }

QString about(DesktopLibraryCategory category)
{
    // There is no default case: a value that matches no case leaves the switch and gets the empty
    // string below it.
    switch (category) {
    case DesktopLibraryCategory::Duplicates:
        return QStringLiteral(
            "Files with equal sizes are compared using streamed SHA-256. Names alone do not make files duplicates. "
            "Empty files, hard links and applications are excluded. Keep one copy in each group. Matching is "
            "rechecked against the kept copy before removal.");
    case DesktopLibraryCategory::Large:
        return QStringLiteral(
            "Reviews local personal files in permitted locations. Sizes are logical sizes and may differ from disk "
            "space recovered. Source projects, libraries, packages and hidden files are excluded.");
    case DesktopLibraryCategory::Inactive:
        return QStringLiteral(
            "Uses the last-opened date of the recent-files list and access times. Some ways of reading a file are not "
            "recorded. Unknown history "
            "does not mean never opened. Recently created or modified items are excluded from dated suggestions. "
            "Files are never removed automatically.");
    case DesktopLibraryCategory::Apps:
        // The only text with a placeholder: %1 becomes the name that desktopFileManager() returns.
        return QStringLiteral(
                   "Lists the AppImages in your Applications folders. Uses available last-opened history (the "
                   "recent-files list and access times). Unknown history does not prove an app is unused. "
                   "Apps reported as running, BrightNook, and system application locations are excluded. Moving an "
                   "application does not cancel subscriptions or remove its settings and documents. Some apps need %1 "
                   "or administrator approval to remove.")
            .arg(desktopFileManager());
    }
    return {};
}

QString appsRemovalNote()
{
    return QStringLiteral(
        "Only the application files are removed. Close apps first. Documents, settings and subscriptions stay.");
}

QString shortDate(const QDateTime& time)
{
    // The conversion to local time comes before the date is taken, because the day can differ:
    // 23:30 UTC on Mar 14 reads "Mar 15" two hours east of UTC.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime().date(), QStringLiteral("MMM d"));
}

QString shortDateWithYear(const QDateTime& time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime().date(), QStringLiteral("MMM d yyyy"));
}

QString daysLabel(int days)
{
    // Negative and zero are markers, not ages, so both are handled before the number is printed:
    // -1 gives "All apps", 0 gives "Unknown history" and 30 gives "30+ days".
    if (days < 0)
        return QStringLiteral("All apps");
    if (days == 0)
        return QStringLiteral("Unknown history");
    return QStringLiteral("%1+ days").arg(days);
}

QString minimumLabel(qint64 bytes) { return bytes == 0 ? QStringLiteral("All sizes") : formatBytes(bytes); }

QString itemChanged() { return QStringLiteral("This item changed or is no longer accessible."); }

QString createdLatelyNote(qint64 count, int days, bool apps)
{
    // The noun, "was" or "were", and "it is" or "they are" all depend on the same count, so they
    // must change together. A count of 1 takes the singular verbs; 0 and 2 take the plural ones.
    const QString items = apps ? countText(count, "application", "applications") : countText(count, "file", "files");
    return QStringLiteral(
               "%1 last opened over %2 days ago %3 created here more recently (copied or restored from "
               "another disk, for example), so %4 not listed yet.")
        .arg(items)
        .arg(days)
        .arg(count == 1 ? QStringLiteral("was") : QStringLiteral("were"))
        .arg(count == 1 ? QStringLiteral("it is") : QStringLiteral("they are"));
}

}  // namespace bn::library_review_text
