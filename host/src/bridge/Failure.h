#pragma once
// The one mapping from an operation's error to the error reply the app sees
// (a code and an English message, details null).
#include <exception>
#include <string>

#include "engine/MethodCall.h"
#include "host/src/errors/HostErrors.h"

namespace bnhost {

// The message of the desktop channel's "busy" error.
inline constexpr const char* kBusyMessage = "Finish the current operation first.";

// Maps an operation's error to its reply. System errors are std::system_error
// (or std::filesystem::filesystem_error) carrying an errno value: EACCES and
// EPERM are the system's permission refusals ("access"); every other value and
// every other exception is "unavailable". A thrown FolderError (the folder
// operations' error) maps the same way: a permission refusal is "access",
// everything else "unavailable"; a volume without a usable Trash is
// "unavailable" with a sentence that names the volume and what to do; an item
// that could not go back to its name gets a sentence with its path.
engine::MethodError failure(std::exception_ptr error);
engine::MethodError failure(HostError error);
engine::MethodError failure(LibraryError error);

// What the host's log says caused `error`: the error's type and kind, an errno
// with its text, and the volume or path an error names ("library error
// descriptorChanged", "folder error system, errno 5 (Input/output error)").
std::string failureCause(std::exception_ptr error);

}  // namespace bnhost
