/*
 * Turns a caught exception into two texts: the reply the app gets and the cause the host writes to
 * its log. failure() and failureCause() each rethrow the exception they are given and let a list
 * of catch clauses choose the branch, so the order of the clauses matters. Library errors take
 * their code and sentence from the libraryErrorReply table, while errno values go through a
 * switch. Errors without a sentence of their own share the general unavailable reply.
 */
#include "host/src/bridge/Failure.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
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
    // The errno behind the failure decides only the code. The sentence is the same in both cases,
    // because the path matters more to the user than the reason.
    const char* code = e.permissionRefusal() ? codes::access : codes::unavailable;
    return reply(code, "The item could not go back to its place and is now at " + e.place + ".");
}

engine::MethodError notInTrash()
{
    const LibraryErrorReply& row = libraryErrorReply(LibraryError::notInTrash);
    return reply(row.code, row.sentence);
}

// Chooses by errno. EROFS, for example, gives the unavailable code with the read-only sentence,
// while EIO has no case of its own and gets the general reply from the default branch.
engine::MethodError systemFailure(const std::error_code& code)
{
    // An error number has a meaning only within its category. In these two it can be compared with
    // the errno constants below; the same number from another category could mean something else,
    // so it must not reach the switch.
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
    // A used-up quota stops writes just as a full disk does, so both get the same advice.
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
    const LibraryErrorReply& row = libraryErrorReply(error);
    return reply(row.code, row.sentence);
}

engine::MethodError failure(HostError error)
{
    // The grant errors are answered by the grant flow; the rest are
    // reported as an unavailable location.
    if (error == HostError::tooLarge)
        return reply(codes::unavailable,
                     "The results are too large to save (more than 64 MiB). They stay available until BrightNook "
                     "closes.");
    return unavailable();
}

engine::MethodError failure(std::exception_ptr error)
{
    // std::rethrow_exception requires a non-null pointer, so an empty one has to be answered
    // before the try block.
    if (!error)
        return unavailable();
    try {
        std::rethrow_exception(error);
    } catch (const LibraryFailure& e) {
        return failure(e.error());
    } catch (const HostFailure& e) {
        return failure(e.error());
    } catch (const FolderError& e) {
        if (e.kind == FolderError::Kind::noTrash)
            return noTrash(e.volume);
        if (e.kind == FolderError::Kind::leftAt)
            return leftAt(e);
        // Goes through the HostError overload, so that a result too large to save reads the same
        // whichever of the two error types reported it.
        if (e.kind == FolderError::Kind::tooLarge)
            return failure(HostError::tooLarge);
        if (e.kind == FolderError::Kind::notInTrash)
            return notInTrash();
        // The plain errno is wrapped in the generic category so that it passes the category test
        // in systemFailure(): a folder error with ENOSPC gets the disk sentence. The kinds
        // changed, invalidCache and unavailable end in the general reply.
        return e.kind == FolderError::Kind::system ? systemFailure(std::error_code(e.error, std::generic_category()))
                                                   : unavailable();
    } catch (const std::system_error& e) {
        // std::filesystem::filesystem_error derives from std::system_error.
        return systemFailure(e.code());
    } catch (...) {
        return unavailable();
    }
}

namespace {

std::string errnoText(int error) { return "errno " + std::to_string(error) + " (" + std::strerror(error) + ")"; }

const char* folderKind(FolderError::Kind kind)
{
    using K = FolderError::Kind;
    static const std::pair<K, const char*> names[] = {
        {K::changed, "changed"},   {K::invalidCache, "invalidCache"}, {K::unavailable, "unavailable"},
        {K::system, "system"},     {K::noTrash, "noTrash"},           {K::leftAt, "leftAt"},
        {K::tooLarge, "tooLarge"}, {K::notInTrash, "notInTrash"},
    };
    // A linear search over the pairs. A new kind needs a row here, or the log calls it "unknown".
    for (const auto& [k, name] : names)
        if (k == kind)
            return name;
    return "unknown";
}

// Adds just the fields that are set, in a fixed order. On Linux a leftAt error with errno 13 and
// the place /a/b becomes "folder error leftAt, errno 13 (Permission denied), now at /a/b".
std::string folderCause(const FolderError& e)
{
    std::string cause = std::string("folder error ") + folderKind(e.kind);
    if (e.error)
        cause += ", " + errnoText(e.error);
    if (!e.volume.empty())
        cause += ", volume " + e.volume;
    if (!e.place.empty())
        cause += ", now at " + e.place;
    return cause;
}

}  // namespace

std::string failureCause(std::exception_ptr error)
{
    if (!error)
        return "no error recorded";
    // The standard clauses go from the narrowest type to the widest, since filesystem_error is a
    // system_error and that is a std::exception. If a wider one came first, it would take the
    // error and the path or errno would be lost from the log.
    try {
        std::rethrow_exception(error);
    } catch (const LibraryFailure& e) {
        return std::string("library error ") + libraryErrorReply(e.error()).name;
    } catch (const HostFailure& e) {
        return std::string("host error: ") + e.what();
    } catch (const FolderError& e) {
        return folderCause(e);
    } catch (const std::filesystem::filesystem_error& e) {
        std::string cause = "system error, " + errnoText(e.code().value());
        if (!e.path1().empty())
            cause += ", path " + e.path1().string();
        return cause;
    } catch (const std::system_error& e) {
        if (e.code().category() == std::generic_category() || e.code().category() == std::system_category())
            return "system error, " + errnoText(e.code().value());
        // Outside the errno categories strerror would describe the wrong thing, so the exception's
        // own text is used.
        return std::string("system error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

}  // namespace bnhost
