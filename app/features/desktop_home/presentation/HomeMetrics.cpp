/*
 * Turns the library controller's state and the saved local data into the four labelled texts of
 * the overview. homeLibrarySummary() first reduces the state to a small comparable value, and
 * homeMetrics() later combines that with the local data. Unknown numbers stay empty optionals
 * until countText() gives them the placeholder, so zero and "not known" remain distinct.
 */
#include "app/features/desktop_home/presentation/HomeMetrics.h"

#include <QLocale>

#include "app/core/utils/ByteFormat.h"

namespace bn {

namespace {

QString countText(std::optional<qint64> count) { return count && *count >= 0 ? QString::number(*count) : noSizeText(); }

}  // namespace

HomeLibrarySummary homeLibrarySummary(const DesktopLibraryState& library)
{
    HomeLibrarySummary summary;
    summary.busy = library.busy;
    summary.reading = !library.loaded;
    if (library.scan) {
        // The counts are kept with the scan: the state changes for every file
        // a comparison hashes, the scan does not.
        const qint64 apps = library.scan->counts(QDateTime::currentDateTimeUtc())[3];
        // Entries include the applications, so they are taken off: 120 entries with 15
        // applications give 105 files. Without a scan all three fields stay empty.
        summary.files = qint64(library.scan->entries().size()) - apps;
        summary.applications = apps;
        summary.scannedAt = library.scan->scannedAt();
    }
    return summary;
}

QString cleanedUpText(const LocalData& data)
{
    if (!data.loaded)
        return QStringLiteral("Unavailable");
    return formatStorageBytes(saturatingAdd(data.cleanup.trashedBytes, data.cleanup.removedBytes));
}

QString shortScanDate(const QDateTime& when)
{
    // Converted to local time before the date is taken: 23:30 UTC on May 1 reads "May 2" at UTC+2.
    // The English locale keeps the month name independent of the system language.
    return QLocale(QLocale::English).toString(when.toLocalTime().date(), QStringLiteral("MMM d"));
}

std::vector<StorageMetric> homeMetrics(const HomeLibrarySummary& library, const LocalData& data)
{
    // For the last scan a valid date wins, then the placeholder while the saved scan is being
    // read, and "Not scanned" only once it is known that there is none.
    return {
        {QStringLiteral("Files scanned"), countText(library.files)},
        {QStringLiteral("Applications"), countText(library.applications)},
        {QStringLiteral("Cleaned up"), cleanedUpText(data)},
        {QStringLiteral("Last scan"), library.scannedAt && library.scannedAt->isValid()
                                          ? shortScanDate(*library.scannedAt)
                                      : library.reading ? noSizeText()
                                                        : QStringLiteral("Not scanned")},
    };
}

}  // namespace bn
