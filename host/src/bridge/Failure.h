#pragma once
// The host's error types and the one mapping from an operation's error to the
// error reply the app sees (a code and an English message, details null).
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/MethodCall.h"

namespace bnhost {

// The bridge's own errors.
enum class DesktopError { denied, wrongLocation, changed, invalidCache };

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
};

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

// The message of the desktop channel's "busy" error.
inline constexpr const char* kBusyMessage = "Finish the current operation first.";

// Maps an operation's error to its reply. System errors are std::system_error
// (or std::filesystem::filesystem_error) carrying an errno value: EACCES and
// EPERM are the system's permission refusals ("access"); every other value and
// every other exception is "unavailable". A thrown FolderError (the folder
// operations' error) maps the same way: a permission refusal is "access",
// everything else "unavailable".
engine::MethodError failure(std::exception_ptr error);
engine::MethodError failure(DesktopError error);
engine::MethodError failure(LibraryError error);

}  // namespace bnhost
