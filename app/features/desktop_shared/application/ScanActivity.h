#pragma once
// The live progress of a desktop scan or removal: the paths just looked at
// and how many items have been checked.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "app/core/utils/Result.h"
#include "engine/Value.h"

namespace bn {

struct ScanActivity {
    static constexpr int kMaxPaths = 3;

    QString session;    // the scan session ("" for the folder scan)
    QStringList paths;  // newest first, at most kMaxPaths
    std::int64_t checked = 0;

    // One progress event: "session" a text or absent, "paths" a list or absent
    // (only its texts are kept, the first three), "checked" a number or absent
    // (cut to an integer). A value of another type fails the read.
    static Result<ScanActivity> fromMap(const engine::Value& map);

    // The same session with `path` in front (without an earlier equal entry),
    // cut to three paths, and one more item checked.
    ScanActivity visit(const QString& path) const;

    bool operator==(const ScanActivity&) const = default;
};

}  // namespace bn
