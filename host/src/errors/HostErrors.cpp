#include "host/src/errors/HostErrors.h"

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

}  // namespace bnhost
