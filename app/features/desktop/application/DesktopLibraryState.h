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

#include "app/features/desktop/application/ScanActivity.h"
#include "app/features/desktop/domain/DesktopLibraryGateway.h"
#include "app/features/desktop/domain/DesktopLocation.h"

namespace bn {

// An item a removal kept, with the reason.
struct DesktopLibraryFailure {
    std::string path;
    QString reason;
    bool operator==(const DesktopLibraryFailure&) const = default;
};

struct DesktopLibraryState {
    std::optional<ScanActivity> activity;         // live progress, only while busy
    std::vector<DesktopLibraryFailure> failures;  // items the last removal kept, in removal order
    ScanPtr scan;                                 // the current library index; null: none
    std::vector<DesktopLocation> locations;       // the grants from the last load
    bool busy = false;
    QString stage;  // what the running operation does; "" when idle
    qint64 processed = 0;
    std::optional<qint64> total;
    QString message;       // the last outcome in one sentence
    bool canUndo = false;  // Trash moves of this run can be restored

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
