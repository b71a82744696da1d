#pragma once
// Paths the host derives from the account's folders.
#include <optional>
#include <string>
#include <vector>

namespace bnhost {

// The path with symbolic links resolved and normalised; when it cannot be
// resolved (missing, unreadable), the path normalised as it is.
std::string resolvedPath(const std::string& path);
// The app's local state file: the data home (created 0700 when missing) +
// "/BrightNook/local-state.json"; nullopt when the data folder cannot be made.
std::optional<std::string> localStatePath();
// file:// URI of an absolute path, every byte outside the unreserved set
// percent-encoded.
std::string fileUri(const std::string& path);
// The folder that holds the running host program (from /proc/self/exe).
std::string hostProgramFolder();
// The running host's own program files: /proc/self/exe and, when it was
// started from an AppImage, that AppImage ($APPIMAGE).
std::vector<std::string> hostProgramFiles();

}  // namespace bnhost
