#pragma once
// The one error type of the folder operations and the folder scan cache.
//
// How the desktop bridge reports it:
//   kind == system and error is EACCES or EPERM  -> "access"
//   kind == noTrash                              -> "unavailable", naming the volume
//   kind == leftAt                               -> as `error` says, naming where the item is
//   kind == tooLarge                             -> "unavailable", saying so
//   kind == notInTrash                           -> "gone", saying so
//   kind == system, a read-only or full volume   -> "unavailable", saying so
//   every other error (changed, invalidCache, unavailable, other errno) -> "unavailable"
// `permissionRefusal()` answers the first case.
#include <cerrno>
#include <string>
#include <variant>

namespace bnhost {

struct FolderError {
    enum class Kind {
        changed,       // the item is no longer what was checked (or no undo record)
        invalidCache,  // a folder scan document was refused, or its encoding is too large
        unavailable,   // refused without a system error: unsafe Trash, mount boundary, ...
        system,        // a system call failed; `error` holds its errno
        noTrash,       // the item's volume has no Trash we can use; `volume` is its mount point
        leftAt,        // the removal failed and the item could not go back to its name: `place`
                       // is where it is now; `error` the errno of the failure, or 0
        tooLarge,      // a folder scan document whose encoding passes the size the host stores
        notInTrash,    // the item to put back is no longer in the Trash (it was emptied)
    };
    Kind kind = Kind::unavailable;
    int error = 0;       // errno when kind == system, else 0
    std::string volume;  // the mount point when kind == noTrash, else empty
    std::string place;   // the item's path when kind == leftAt, else empty

    static FolderError changed() { return {Kind::changed, 0}; }
    static FolderError invalidCache() { return {Kind::invalidCache, 0}; }
    static FolderError tooLarge() { return {Kind::tooLarge, 0}; }
    static FolderError notInTrash() { return {Kind::notInTrash, 0}; }
    static FolderError unavailable() { return {Kind::unavailable, 0}; }
    static FolderError fromErrno(int e) { return {Kind::system, e}; }
    static FolderError noTrashOn(std::string mountPoint) { return {Kind::noTrash, 0, std::move(mountPoint)}; }
    static FolderError leftAt(std::string path, int e) { return {Kind::leftAt, e, {}, std::move(path)}; }

    bool permissionRefusal() const
    {
        return (kind == Kind::system || kind == Kind::leftAt) && (error == EACCES || error == EPERM);
    }
    bool operator==(const FolderError&) const = default;
};

// A value or the error; `std::monostate` stands for "nothing" on success.
template <typename T>
using FolderResult = std::variant<T, FolderError>;

template <typename T>
bool succeeded(const FolderResult<T>& r)
{
    return r.index() == 0;
}

template <typename T>
const FolderError* failureOf(const FolderResult<T>& r)
{
    return std::get_if<FolderError>(&r);
}

}  // namespace bnhost
