#pragma once
// Replacing a file atomically: a reader sees the old bytes or the new ones,
// never a mix, and after a crash the file is one or the other.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace bn::fs {

struct AtomicWriteOptions {
    mode_t mode = 0600;  // of the new file
    // Holds an exclusive lock on "<path>.lock" (created with `mode`, see
    // FileLock.h) during the write, so two running copies never interleave
    // their writes; waits about half a second for another holder, then gives up.
    bool lock = false;
    // The caller holds that lock already (a read-modify-write): written as
    // under `lock`, without taking it again.
    bool lockHeld = false;
    // Locks the folder itself (flock on it, no lock file) instead: for a
    // folder of our own whose every file is written this way.
    bool lockFolder = false;
};

struct AtomicWriteFailure {
    enum class Step { openLock, lock, openFolder, clearTemporary, create, write, flush, close, replace, flushFolder };
    Step step;
    int error;  // errno of the failed step
};

// Writes `bytes` to a new temporary file in the folder of `path` (opened
// O_EXCL | O_NOFOLLOW, never following a link), flushes it, renames it over
// `path` and flushes the folder. The folder must exist. The temporary file is
// "<path>.writing" under the lock (an old one, even a link, is removed first)
// and a unique hidden ".<name>.<random>.writing" without it. A failure up to
// the rename removes the temporary file and leaves `path` untouched;
// `flushFolder` comes after the rename, when `path` already has the new bytes.
std::optional<AtomicWriteFailure> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                      const AtomicWriteOptions& options = {});

}  // namespace bn::fs
