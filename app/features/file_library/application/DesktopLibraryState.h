#pragma once
// The state of the desktop library, kept once for the whole app by the
// library controller: the current library scan, the grants as the host last
// reported them, and the progress, message and per-item failures of the one
// operation that may run.
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/features/desktop_shared/application/ScanActivity.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"
#include "app/features/file_library/domain/DesktopLibraryGateway.h"

namespace bn {

// An item a removal kept, with the reason.
struct DesktopLibraryFailure {
    std::string path;
    QString reason;
    bool operator==(const DesktopLibraryFailure&) const = default;
};

// Which review an outcome belongs to: the review of a category (Downloads
// has its own), or "" for the whole library (loading, scanning, access).
namespace library_scope {
inline const QString whole;
QString of(DesktopLibraryCategory category, bool downloadsOnly = false);
}  // namespace library_scope

struct DesktopLibraryState {
    std::optional<ScanActivity> activity;         // live progress, only while busy
    std::vector<DesktopLibraryFailure> failures;  // items the last removal kept, in removal order
    ScanPtr scan;                                 // the current library index; null: none
    std::vector<FolderGrant> locations;           // the grants from the last load
    bool busy = false;
    bool loaded = false;  // a load has ended: whether a saved scan exists is known
    QString stage;        // what the running operation does; "" when idle
    qint64 processed = 0;
    std::optional<qint64> total;
    QString message;                  // the last outcome in one sentence
    QString messageScope;             // the review the message and failures report on; "": the whole library
    bool canUndo = false;             // Trash moves of this run can be restored
    std::vector<QString> undoScopes;  // the reviews whose Trash moves can be restored

    // Whether the review of `scope` shows the message and failures: its own,
    // and those of the whole library. The overview (scope "") shows only the latter.
    bool showsMessageIn(const QString& scope) const;
    // Whether the review of `scope` has Trash moves of its own to restore.
    bool canUndoIn(const QString& scope) const;

    // Busy with a stage that a stop request can end.
    bool cancellable() const;
    // Some available grant covers personal files.
    bool fileAccess() const;
    // Some available grant covers Downloads, or files are granted and the scan lists downloads.
    bool downloadAccess() const;
    // Some available grant covers applications.
    bool appAccess() const;
};

}  // namespace bn
