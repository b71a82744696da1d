#pragma once
// What the progress panel (BuildCacheScanPanel) shows of a running scan or
// cleanup: its title, counts, the paths just visited and the stop button.
#include <QString>
#include <optional>

#include "app/features/desktop_shared/application/ScanActivity.h"

namespace bn {

struct BuildCacheScanPanelModel {
    QString title;
    std::optional<ScanActivity> activity;
    qint64 processed = 0;
    std::optional<qint64> total;
    bool stoppable = false;  // show the stop button
    QString stopLabel;
    QString unitLabel;
    bool indeterminate = false;
};

}  // namespace bn
