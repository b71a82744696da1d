#pragma once
// The errors the host's parts throw: grants, the bridge's own checks and the
// library operations. The bridge turns each into the reply the app sees
// (bridge/Failure.h); a library error's code and sentence are its row of one
// table here.
#include <stdexcept>

namespace bnhost {

// Errors of the grants and of the bridge's own checks.
// tooLarge: a document to save would pass the size the host stores.
enum class HostError { denied, wrongLocation, changed, invalidCache, tooLarge };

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

// How a library error is answered and logged: one row per error.
struct LibraryErrorReply {
    LibraryError error;
    const char* name;      // the error's name in the host's log
    const char* code;      // the error code the app is answered with ("cancelled", "access", "changed", ...)
    const char* sentence;  // the English sentence the user sees
};
const LibraryErrorReply& libraryErrorReply(LibraryError error);
// libraryErrorReply(error).code
const char* errorCode(LibraryError error);

class HostFailure : public std::runtime_error {
public:
    explicit HostFailure(HostError error);
    HostError error() const { return error_; }

private:
    HostError error_;
};

class LibraryFailure : public std::runtime_error {
public:
    explicit LibraryFailure(LibraryError error);
    LibraryError error() const { return error_; }

private:
    LibraryError error_;
};

}  // namespace bnhost
