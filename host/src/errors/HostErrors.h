#pragma once
// The errors the host's parts throw: grants, the bridge's own checks and the
// library operations. The bridge turns each into the reply the app sees
// (bridge/Failure.h).
#include <stdexcept>

namespace bnhost {

// Errors of the grants and of the bridge's own checks.
// tooLarge: a document to save would pass the size the host stores.
enum class DesktopError { denied, wrongLocation, changed, invalidCache, tooLarge };

// The library scanner's errors.
enum class LibraryError {
    cancelled,
    outsideScope,
    unreadable,
    resourceFork,
    undoConflict,
    changed,
    revisionChanged,
    descriptorChanged,
    changedDuringRead,
    invalidFileType,
    notInTrash,          // restore: the Trash was emptied since the move
    openedSince,         // removal: the item was opened since the scan, so an age rule no longer holds
    vanished,            // the item is no longer at its path
    hashingUnavailable,  // the system lacks libcrypto, so no file can be hashed
};

// The error code ("cancelled", "access", "changed", ...) the app is answered
// with for `error`; the sentence that goes with it is the bridge's.
const char* errorCode(LibraryError error);

class DesktopFailure : public std::runtime_error {
public:
    explicit DesktopFailure(DesktopError error);
    DesktopError error() const { return error_; }

private:
    DesktopError error_;
};

class LibraryFailure : public std::runtime_error {
public:
    explicit LibraryFailure(LibraryError error);
    LibraryError error() const { return error_; }

private:
    LibraryError error_;
};

}  // namespace bnhost
