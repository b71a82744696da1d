#pragma once
// The state of the Build caches page, kept once for the whole app by the
// build-cache controller, so every page that shows it sees the same folders,
// selection and session Undo.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/build_caches/domain/GeneratedFolder.h"
#include "app/features/desktop_shared/application/ScanActivity.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

// A folder moved to the Trash in this run, with the token that brings it back.
struct BuildCacheUndoRecord {
    std::string token;
    GeneratedFolder folder;  // as it was when moved
};

namespace build_cache_filter {
inline const QString all = QStringLiteral("All");
// The category chips, in order.
QStringList chips();
}  // namespace build_cache_filter

struct BuildCacheState {
    ScanActivity activity;       // live progress of the folder scan
    bool busy = false;           // an operation of the build-cache controller runs
    bool scanning = false;       // the folder scan (and the library scan after it) runs
    bool stopRequested = false;  // Stop was pressed for the running scan or cleanup
    bool loaded = false;         // the first load has finished
    bool otherBusy = false;      // another desktop operation holds the desktop operation lock
    int lastScanRequest = 0;     // the last scan request acted on
    bool scanPending = false;    // a requested scan waits until nothing else runs
    QString message;             // the one status sentence (empty: none)
    QString settingsNotice;      // the host's settings file could not be read: which, and what to do (empty: fine)
    QString removalStage;        // title of a running removal (empty: none)
    QString currentPath;         // folder being removed
    int processed = 0;           // folders handled in the running removal
    int total = 0;               // folders in the running removal
    QString filter = build_cache_filter::all;
    std::optional<QDateTime> scannedAt;             // when the shown list was scanned
    std::vector<FolderGrant> locations;             // the grants as last read
    std::vector<GeneratedFolder> folders;           // shown folders, largest first
    std::set<std::string> selected;                 // paths of ticked folders
    std::map<std::string, QString> errors;          // path -> sentence on its card
    std::set<std::string> blocked;                  // paths whose checkbox stays off until the next scan
    std::vector<BuildCacheUndoRecord> undoRecords;  // oldest first

    // Busy for the page's controls: this controller or another desktop operation.
    bool controlsBusy() const { return busy || otherBusy; }
    bool removing() const { return busy && !removalStage.isEmpty(); }

    // The folders the current filter shows, in list order.
    std::vector<GeneratedFolder> shownFolders() const;
    // Whether the folder's checkbox may be ticked now.
    bool selectable(const GeneratedFolder& folder) const;
    // The selected folders that a removal would take, in list order.
    std::vector<GeneratedFolder> removalTargets() const;
    // Sums (saturating) of all folders and of the selected ones.
    qint64 totalBytes() const;
    qint64 selectedBytes() const;
    int availableLocationCount() const;
    // An available "developer" or "projects" grant exists.
    bool hasScanLocation() const;
    const GeneratedFolder* folder(const std::string& path) const;

    // Keeps the folders whose root is the path of an available grant, and the
    // selection of the folders that remain.
    void dropUngrantedFolders();
    // Without a location to scan and no folder left to show, the date of an
    // old scan describes nothing any more: it is dropped.
    void dropScanDateWithoutLocations();
    // Largest first; folders of equal size keep their order.
    void sortFoldersLargestFirst();
};

}  // namespace bn
