#pragma once
// The local state file on disk: synchronous, small reads and writes used by
// DeviceLocalStore once the host has named the path.
//
// Reading: no file at the path gives the defaults; anything but a regular file
// of at most kMaxLocalStateFileBytes fails (a FIFO or device never blocks).
// Writing: under an exclusive lock on "<path>.lock", the document goes to a
// fresh "<path>.writing" (an existing one, even a symbolic link, is removed,
// never followed), created with mode 0600, flushed to disk and renamed over
// the path; missing parent folders are created with mode 0700. A failure
// before the rename leaves the previous file untouched. A record that the
// reader would reject is never written. A file that is a symbolic link stays
// one: its target is replaced (in the target's folder), the lock stays
// beside the path.
#include <QString>
#include <functional>

#include "app/core/utils/Result.h"
#include "app/services/LocalData.h"

namespace bn {

inline constexpr qint64 kMaxLocalStateFileBytes = 64 * 1024 * 1024;

// A file that cannot be read fails with its path in Error::file.
Result<LocalData> readLocalStateFile(const QString& path);
Result<void> writeLocalStateFile(const QString& path, const LocalData& data);

// A read-modify-write under the same lock as the writer: reads the file (the
// defaults when there is none), applies `change` and writes the result. A file
// that cannot be read is left as it is and its error returned. The record
// written (loaded, no error) is the answer.
Result<LocalData> updateLocalStateFile(const QString& path,
                                       const std::function<Result<LocalData>(const LocalData&)>& change);

}  // namespace bn
