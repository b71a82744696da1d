/*
 * Maps the host's error enums to what their exceptions say and to how library errors are answered.
 * A HostFailure carries a sentence of its own for its error, while a LibraryFailure carries one
 * general text, so its code and sentence are found by passing its error() to libraryErrorReply.
 * The rows there are static, so the reference handed out stays valid after the call.
 */
#include "host/src/errors/HostErrors.h"

#include "protocol/ErrorCodes.h"

namespace bnhost {
namespace {

const char* describe(HostError error)
{
    switch (error) {
    case HostError::denied:
        return "Access could not be saved.";
    case HostError::wrongLocation:
        return "Wrong location.";
    case HostError::changed:
        return "The item changed.";
    case HostError::invalidCache:
        return "Invalid stored document.";
    case HostError::tooLarge:
        return "Document too large to store.";
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers that
    // warn about unhandled enumerators can point out a new one.
    return "Host error.";
}

}  // namespace

HostFailure::HostFailure(HostError error) : std::runtime_error(describe(error)), error_(error) {}

// what() is the same for each library error; a handler that needs the reason must read error().
LibraryFailure::LibraryFailure(LibraryError error) : std::runtime_error("Library operation failed."), error_(error) {}

const LibraryErrorReply& libraryErrorReply(LibraryError error)
{
    namespace codes = protocol::error_code;
    using E = LibraryError;
    // Shared by five rows, which differ for the log by name but look the same to the user.
    constexpr const char* kChanged = "This item changed since the scan. Refresh the scan before removing it.";
    static const LibraryErrorReply table[] = {
        {E::cancelled, "cancelled", codes::cancelled, "Operation stopped."},
        {E::outsideScope, "outsideScope", codes::access, "Reconnect this folder to continue."},
        {E::unreadable, "unreadable", codes::access,
         "This item cannot be read. Review its permissions in your file manager."},
        {E::resourceFork, "resourceFork", codes::unsupported,
         "This file has extra data and cannot be compared safely. Review it in your file manager."},
        {E::undoConflict, "undoConflict", codes::conflict,
         "An item already exists here or access changed. Restore it from Trash in your file manager."},
        {E::changed, "changed", codes::changed, kChanged},
        {E::revisionChanged, "revisionChanged", codes::changed, kChanged},
        {E::descriptorChanged, "descriptorChanged", codes::changed, kChanged},
        {E::changedDuringRead, "changedDuringRead", codes::changed, kChanged},
        {E::invalidFileType, "invalidFileType", codes::changed, kChanged},
        {E::notInTrash, "notInTrash", codes::gone, "This item is no longer in the Trash, so it cannot be put back."},
        {E::openedSince, "openedSince", codes::changed, "This item was opened since the scan, so it was kept."},
        {E::vanished, "vanished", codes::changed,
         "This item is no longer there. It was moved or deleted outside BrightNook."},
        {E::hashingUnavailable, "hashingUnavailable", codes::unavailable,
         "Files cannot be hashed because libcrypto is missing. Install the libssl3 package and restart BrightNook."},
    };
    for (const LibraryErrorReply& row : table)
        if (row.error == error)
            return row;
    // This call ends after one step only because the table has a row for changed; without that row
    // it would call itself forever.
    return libraryErrorReply(LibraryError::changed);  // an error without a row reads as a change
}

const char* errorCode(LibraryError error) { return libraryErrorReply(error).code; }

}  // namespace bnhost
