/*
 * Prepares the folder for saved scans under a data home and returns its path. savedScansFolder
 * makes the folder first, then the tag, then moves in scans from the old place, and returns early
 * when either of the first two steps fails. No state is kept, so each call repeats the checks on
 * disk.
 */
#include "host/src/folders/SavedScansFolder.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/Folders.h"

namespace bnhost {

namespace {

constexpr const char* kTagName = "CACHEDIR.TAG";
// Has to begin with kCacheDirTagSignature: tagged compares against that, and a text that differed
// would be written again on each call.
constexpr const char* kTag =
    "Signature: 8a477f597d28d172789f06886806bc55\n"
    "# This file is a cache directory tag created by BrightNook.\n"
    "# The folder holds its saved scans, which it makes again when they are missing.\n"
    "# For information about cache directory tags, see https://bford.info/cachedir/\n";
// The names of the saved scans, here and in the old folder.
constexpr const char* kScanNames[] = {"last-scan.json", "library-scan.json"};

bool tagged(const std::string& tag)
{
    const std::optional<std::string> text = bn::fs::readCappedFile(tag, 4096);
    return text && text->starts_with(kCacheDirTagSignature);
}

// Each old scan is moved unless this folder has one of that name already;
// the old folder goes once it is empty.
void moveOldScans(const std::string& old, const std::string& folder)
{
    // A scan that cannot be moved stays in the old folder; rmdir then fails because the folder is
    // not empty, and a later call tries again.
    for (const char* name : kScanNames) {
        const std::string from = old + "/" + name;
        const std::string to = folder + "/" + name;
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    }
    ::rmdir(old.c_str());
}

}  // namespace

FolderResult<std::string> savedScansFolder(const std::string& dataHome)
{
    if (dataHome.empty() || dataHome.front() != '/')
        return FolderError::unavailable();
    const std::string app = dataHome + "/BrightNook";
    const std::string folder = app + "/SavedScans";
    if (!bn::fs::makeFolders(folder, 0700))
        return FolderError::fromErrno(errno);
    const std::string tag = folder + "/" + kTagName;
    if (!tagged(tag)) {
        // A failure in the flushFolder step alone is tolerated; one in another step ends the call
        // before the old scans are touched.
        if (const auto failure = bn::fs::writeFileAtomically(tag, kTag, {.mode = 0600, .lockFolder = true});
            failure && failure->step != bn::fs::AtomicWriteFailure::Step::flushFolder)
            return FolderError::fromErrno(failure->error);
    }
    moveOldScans(app + "/DesktopIndex", folder);
    return folder;
}

}  // namespace bnhost
