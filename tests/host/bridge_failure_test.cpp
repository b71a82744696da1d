// The mapping of operation errors to error replies.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/src/bridge/Failure.h"
#include "host/src/folders/FolderError.h"

namespace {

using bnhost::LibraryError;

// Takes the pointer by value and moves it on, so a test hands over its reference to the exception
// in flight.
engine::MethodError mapped(std::exception_ptr e) { return bnhost::failure(std::move(e)); }

// Throws a copy of the error and maps what the handler caught, so failure() gets a real
// exception_ptr. The thrown type is the static type E, so an error passed through a reference to
// its base would lose its derived part.
template <typename E>
engine::MethodError mappedThrow(const E& error)
{
    try {
        throw error;
    } catch (...) {
        // current_exception() has to be read inside the handler. After the handler ends it returns
        // null, and the mapping would have nothing to look at.
        return mapped(std::current_exception());
    }
}

// Sends the same errno through three error types. Permission errors give "access", the others in
// the table give "unavailable", and the sentence carries the finer difference.
TEST(FailureTest, SystemErrorsByErrno)
{
    const std::string denied =
        "The system denied access. Use your file manager for items that need administrator approval.";
    const std::string changed = "Contents or access changed. Try your file manager or reconnect this location.";
    // The message is a std::string because the table copies the named sentences above and below
    // it.
    struct Case {
        int error;
        const char* code;
        std::string message;
    };
    const std::string readOnly = "The volume is read-only, so BrightNook cannot change anything on it.";
    const std::string full = "The disk is full, so nothing could be written. Free some space and try again.";
    // EACCES and EPERM share one sentence, and so do ENOENT and EXDEV. EROFS has its own, while
    // ENOSPC and EDQUOT both read as a full disk, so a used-up quota tells the user to free space.
    for (const Case& c :
         {Case{EACCES, "access", denied}, Case{EPERM, "access", denied}, Case{ENOENT, "unavailable", changed},
          Case{EXDEV, "unavailable", changed}, Case{EROFS, "unavailable", readOnly}, Case{ENOSPC, "unavailable", full},
          Case{EDQUOT, "unavailable", full}}) {
        // Uses the generic category here and the system category for the filesystem error below.
        // On Linux both carry plain errno numbers, so EACCES has to give "access" through either.
        const auto plain = mappedThrow(std::system_error(c.error, std::generic_category()));
        EXPECT_EQ(plain.code, c.code) << c.error;
        EXPECT_EQ(plain.message, c.message);
        EXPECT_TRUE(plain.details.isNull());
        // filesystem_error derives from system_error, so a handler for the base catches it too.
        // Its what() text contains the "x" given here and is not compared.
        const auto fs =
            mappedThrow(std::filesystem::filesystem_error("x", std::error_code(c.error, std::system_category())));
        EXPECT_EQ(fs.code, c.code) << c.error;
        // The folder operations' and the folder scan store's own error type.
        EXPECT_EQ(mappedThrow(bnhost::FolderError::fromErrno(c.error)).message, c.message) << c.error;
    }
    // An exception without an errno still gets a code, the general "unavailable".
    EXPECT_EQ(mappedThrow(std::runtime_error("boom")).code, "unavailable");
    EXPECT_EQ(mappedThrow(bnhost::FolderError::fromErrno(EPERM)).message, denied);
    EXPECT_EQ(mappedThrow(bnhost::FolderError::fromErrno(ENOENT)).code, "unavailable");
    // No errno is involved here, yet the sentence is the one ENOENT gives. The stored document
    // that cannot be used, on the next line, reads the same to the user.
    EXPECT_EQ(mappedThrow(bnhost::FolderError::changed()).message, changed);
    EXPECT_EQ(mappedThrow(bnhost::HostFailure(bnhost::HostError::invalidCache)).message, changed);
    EXPECT_EQ(mappedThrow(bnhost::HostFailure(bnhost::HostError::changed)).code, "unavailable");

    // A scan past the size the host stores says so, from either store.
    const std::string tooLarge =
        "The results are too large to save (more than 64 MiB). They stay available until BrightNook closes.";
    // Two unrelated error types stand for the same limit, so both are compared with one string to
    // keep their wording equal.
    EXPECT_EQ(mappedThrow(bnhost::HostFailure(bnhost::HostError::tooLarge)).message, tooLarge);
    EXPECT_EQ(mappedThrow(bnhost::FolderError::tooLarge()).message, tooLarge);
    // This one leaves the general "unavailable": the code "gone" lets a caller tell a missing
    // Trash item from a failed operation.
    EXPECT_EQ(mappedThrow(bnhost::FolderError::notInTrash()).code, "gone");
}

TEST(FailureTest, VolumeWithoutTrashIsNamedWithWhatToDo)
{
    // From a folder's Trash move and from the library's, which both throw it.
    const auto r = mappedThrow(bnhost::FolderError::noTrashOn("/media/usb stick"));
    // The reply's code is the general one, so the volume is found in the sentence alone and
    // details stay null. The path goes in as it is, with its space and without quotes.
    EXPECT_EQ(r.code, "unavailable");
    EXPECT_EQ(r.message,
              "The volume /media/usb stick has no Trash BrightNook can use. Delete permanently or use your file "
              "manager.");
    EXPECT_TRUE(r.details.isNull());
}

// A removal that stopped after the item left its name, which was taken
// meanwhile: the sentence says where the item is now.
TEST(FailureTest, AnItemThatCouldNotGoBackIsNamedWithItsPlace)
{
    struct Case {
        int error;
        const char* code;
    };
    // The errno picks the code and leaves the sentence alone: EACCES gives "access", EBUSY gives
    // "unavailable". A 0 means no errno was given, and it also ends at "unavailable".
    for (const Case& c : {Case{EACCES, "access"}, Case{0, "unavailable"}, Case{EBUSY, "unavailable"}}) {
        const auto r = mappedThrow(bnhost::FolderError::leftAt("/home/u/proj/build (not removed)", c.error));
        EXPECT_EQ(r.code, c.code) << c.error;
        EXPECT_EQ(r.message, "The item could not go back to its place and is now at /home/u/proj/build (not removed).");
    }
}

// Pairs library errors with the code and the full sentence of the reply, so a change of wording in
// the mapping has to be made here as well.
TEST(FailureTest, LibraryErrors)
{
    struct Case {
        LibraryError error;
        const char* code;
        const char* message;
    };
    // Shared by five errors below that differ inside the host but ask the same of the user.
    // openedSince and vanished also have the code "changed", yet keep sentences of their own.
    const char* changed = "This item changed since the scan. Refresh the scan before removing it.";
    for (const Case& c : {
             Case{LibraryError::cancelled, "cancelled", "Operation stopped."},
             Case{LibraryError::outsideScope, "access", "Reconnect this folder to continue."},
             Case{LibraryError::unreadable, "access",
                  "This item cannot be read. Review its permissions in your file manager."},
             Case{LibraryError::resourceFork, "unsupported",
                  "This file has extra data and cannot be compared safely. Review it in your file manager."},
             Case{LibraryError::undoConflict, "conflict",
                  "An item already exists here or access changed. Restore it from Trash in your file manager."},
             Case{LibraryError::changed, "changed", changed},
             Case{LibraryError::revisionChanged, "changed", changed},
             Case{LibraryError::descriptorChanged, "changed", changed},
             Case{LibraryError::changedDuringRead, "changed", changed},
             Case{LibraryError::invalidFileType, "changed", changed},
             Case{LibraryError::notInTrash, "gone", "This item is no longer in the Trash, so it cannot be put back."},
             Case{LibraryError::openedSince, "changed", "This item was opened since the scan, so it was kept."},
             Case{LibraryError::vanished, "changed",
                  "This item is no longer there. It was moved or deleted outside BrightNook."},
             Case{LibraryError::hashingUnavailable, "unavailable",
                  "Files cannot be hashed because libcrypto is missing. Install the libssl3 package and restart "
                  "BrightNook."},
         }) {
        const auto r = mappedThrow(bnhost::LibraryFailure(c.error));
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
    }
}

}  // namespace

// The log says what caused a reply: three refusals the user reads as the
// same sentence are told apart there.
TEST(FailureTest, TheCauseNamesTheErrorItsErrnoAndPlace)
{
    // The generic lambda takes the error by value and throws that copy, so its full type reaches
    // failureCause(). Like mappedThrow(), it reads the exception inside the handler.
    const auto causeOf = [](auto error) {
        try {
            throw error;
        } catch (...) {
            return bnhost::failureCause(std::current_exception());
        }
    };
    struct Case {
        std::string cause;
        std::string expected;
    };
    // The causes are computed while this list is built, before the first comparison. Optional
    // parts follow the kind in a fixed order: leftAt with EBUSY gives the kind, then errno 16 with
    // its text, then the place. The numbers and texts in parentheses are those of Linux.
    for (const Case& c : {
             Case{causeOf(bnhost::FolderError::unavailable()), "folder error unavailable"},
             Case{causeOf(bnhost::FolderError::changed()), "folder error changed"},
             Case{causeOf(bnhost::FolderError::fromErrno(EIO)), "folder error system, errno 5 (Input/output error)"},
             Case{causeOf(bnhost::FolderError::noTrashOn("/media/usb")), "folder error noTrash, volume /media/usb"},
             Case{causeOf(bnhost::FolderError::leftAt("/home/u/p/build (1)", EBUSY)),
                  "folder error leftAt, errno 16 (Device or resource busy), now at /home/u/p/build (1)"},
             Case{causeOf(bnhost::LibraryFailure(LibraryError::descriptorChanged)), "library error descriptorChanged"},
             Case{causeOf(bnhost::HostFailure(bnhost::HostError::invalidCache)),
                  "host error: Invalid stored document."},
             Case{causeOf(std::system_error(EIO, std::generic_category())),
                  "system error, errno 5 (Input/output error)"},
             Case{causeOf(std::filesystem::filesystem_error("x", "/home/u/a",
                                                            std::error_code(EACCES, std::system_category()))),
                  "system error, errno 13 (Permission denied), path /home/u/a"},
             Case{causeOf(std::runtime_error("boom")), "exception: boom"},
         })
        EXPECT_EQ(c.cause, c.expected);
    // A null pointer must not be rethrown, so it has an answer of its own.
    EXPECT_EQ(bnhost::failureCause(nullptr), "no error recorded");
}
