#include "host/src/errors/HostErrors.h"

#include "protocol/ErrorCodes.h"

namespace bnhost {
namespace {

const char* describe(DesktopError error)
{
    switch (error) {
    case DesktopError::denied:
        return "Access could not be saved.";
    case DesktopError::wrongLocation:
        return "Wrong location.";
    case DesktopError::changed:
        return "The item changed.";
    case DesktopError::invalidCache:
        return "Invalid stored document.";
    case DesktopError::tooLarge:
        return "Document too large to store.";
    }
    return "Desktop error.";
}

}  // namespace

DesktopFailure::DesktopFailure(DesktopError error) : std::runtime_error(describe(error)), error_(error) {}

LibraryFailure::LibraryFailure(LibraryError error) : std::runtime_error("Library operation failed."), error_(error) {}

const char* errorCode(LibraryError error)
{
    namespace codes = protocol::error_code;
    switch (error) {
    case LibraryError::cancelled:
        return codes::cancelled;
    case LibraryError::outsideScope:
    case LibraryError::unreadable:
        return codes::access;
    case LibraryError::resourceFork:
        return codes::unsupported;
    case LibraryError::undoConflict:
        return codes::conflict;
    case LibraryError::notInTrash:
        return codes::gone;
    case LibraryError::hashingUnavailable:
        return codes::unavailable;
    case LibraryError::openedSince:
    case LibraryError::vanished:
    case LibraryError::changed:
    case LibraryError::revisionChanged:
    case LibraryError::descriptorChanged:
    case LibraryError::changedDuringRead:
    case LibraryError::invalidFileType:
        break;
    }
    return codes::changed;
}

}  // namespace bnhost
