#pragma once
// Measuring of one generated folder: size, file count, completeness and the
// fingerprint stamp. Synchronous and cancellable through `check`; run it off
// the UI thread.
#include <functional>
#include <string>
#include <string_view>

#include "app/features/build_caches/domain/GeneratedFolder.h"

namespace bn {

// Called before each folder and each entry; throws (FolderScanCancelled) to stop.
using FolderCheck = std::function<void()>;
// Told the absolute path of every entry as it is visited (the view is valid
// only during the call).
using FolderActivity = std::function<void(std::string_view path)>;

inline constexpr long kMeasureEntryLimit = 500000;

// Walks `path` (made absolute and normalised) without following any link:
//  - regular files add their size to `bytes` and 1 to `files`; links add 1 to `files`;
//  - each entry's record is hashed into the signature;
//  - a sub-folder reached through a link, one that cannot be listed, or more
//    than 500,000 entries make the result incomplete.
// Throws FolderFileSystemError "Generated directory changed" (not a folder
// strictly inside `root`, or reached through a link) or "Folder changed during
// measurement", and whatever `check` throws.
// `entryLimit` is a seam for tests.
GeneratedFolder measureFolder(const std::string& root, const std::string& path, const std::string& project,
                              const std::string& kind, const FolderCheck& check, const FolderActivity& activity = {},
                              long entryLimit = kMeasureEntryLimit);

}  // namespace bn
