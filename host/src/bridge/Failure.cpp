#include "host/src/bridge/Failure.h"

#include <cerrno>
#include <system_error>

#include "host/src/folders/FolderError.h"
#include "protocol/ErrorCodes.h"

namespace bnhost {
namespace {

namespace codes = protocol::error_code;

engine::MethodError reply(const char* code, std::string message)
{
    return engine::MethodError{code, std::move(message), engine::Value()};
}

engine::MethodError unavailable()
{
    return reply(codes::unavailable, "Contents or access changed. Try your file manager or reconnect this location.");
}

// The Trash move of an item on a volume without a Trash we can use.
engine::MethodError noTrash(const std::string& volume)
{
    return reply(codes::unavailable, "The volume " + volume +
                                         " has no Trash BrightNook can use. Delete permanently or use your file "
                                         "manager.");
}

// A removal that failed after the item left its name, which was taken
// meanwhile: the one thing the user needs is where the item is now.
engine::MethodError leftAt(const FolderError& e)
{
    const char* code = e.permissionRefusal() ? codes::access : codes::unavailable;
    return reply(code, "The item could not go back to its place and is now at " + e.place + ".");
}

engine::MethodError notInTrash()
{
    return reply(codes::gone, "This item is no longer in the Trash, so it cannot be put back.");
}

engine::MethodError systemFailure(const std::error_code& code)
{
    const bool errnoValue = code.category() == std::generic_category() || code.category() == std::system_category();
    if (!errnoValue)
        return unavailable();
    switch (code.value()) {
    case EACCES:
    case EPERM:
        return reply(codes::access,
                     "The system denied access. Use your file manager for items that need administrator "
                     "approval.");
    case EROFS:
        return reply(codes::unavailable, "The volume is read-only, so BrightNook cannot change anything on it.");
    case ENOSPC:
    case EDQUOT:
        return reply(codes::unavailable,
                     "The disk is full, so nothing could be written. Free some space and try again.");
    default:
        return unavailable();
    }
}

}  // namespace

engine::MethodError failure(LibraryError error)
{
    const char* code = errorCode(error);
    switch (error) {
    case LibraryError::cancelled:
        return reply(code, "Operation stopped.");
    case LibraryError::outsideScope:
        return reply(code, "Reconnect this folder to continue.");
    case LibraryError::unreadable:
        return reply(code, "This item cannot be read. Review its permissions in your file manager.");
    case LibraryError::resourceFork:
        return reply(code, "This file has extra data and cannot be compared safely. Review it in your file manager.");
    case LibraryError::undoConflict:
        return reply(code,
                     "An item already exists here or access changed. Restore it from Trash in your file manager.");
    case LibraryError::notInTrash:
        return notInTrash();
    case LibraryError::openedSince:
        return reply(code, "This item was opened since the scan, so it was kept.");
    case LibraryError::vanished:
        return reply(code, "This item is no longer there. It was moved or deleted outside BrightNook.");
    case LibraryError::hashingUnavailable:
        return reply(code,
                     "Files cannot be hashed because libcrypto is missing. Install the libssl3 package and restart "
                     "BrightNook.");
    case LibraryError::changed:
    case LibraryError::revisionChanged:
    case LibraryError::descriptorChanged:
    case LibraryError::changedDuringRead:
    case LibraryError::invalidFileType:
        break;
    }
    return reply(code, "This item changed since the scan. Refresh the scan before removing it.");
}

engine::MethodError failure(DesktopError error)
{
    // The grant errors are answered by the grant completion; the rest are
    // reported as an unavailable location.
    if (error == DesktopError::tooLarge)
        return reply(codes::unavailable,
                     "The results are too large to save (more than 64 MiB). They stay available until BrightNook "
                     "closes.");
    return unavailable();
}

engine::MethodError failure(std::exception_ptr error)
{
    if (!error)
        return unavailable();
    try {
        std::rethrow_exception(error);
    } catch (const LibraryFailure& e) {
        return failure(e.error());
    } catch (const DesktopFailure& e) {
        return failure(e.error());
    } catch (const FolderError& e) {
        if (e.kind == FolderError::Kind::noTrash)
            return noTrash(e.volume);
        if (e.kind == FolderError::Kind::leftAt)
            return leftAt(e);
        if (e.kind == FolderError::Kind::tooLarge)
            return failure(DesktopError::tooLarge);
        if (e.kind == FolderError::Kind::notInTrash)
            return notInTrash();
        return e.kind == FolderError::Kind::system ? systemFailure(std::error_code(e.error, std::generic_category()))
                                                   : unavailable();
    } catch (const std::system_error& e) {
        // std::filesystem::filesystem_error derives from std::system_error.
        return systemFailure(e.code());
    } catch (...) {
        return unavailable();
    }
}

}  // namespace bnhost
