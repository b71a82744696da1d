#pragma once
// Folders the host derives from the account: the home folder and the XDG
// configuration and data folders.
#include <optional>
#include <string>

namespace bnhost {

// Lexically normalised absolute path: no ".", "..", repeated or trailing "/".
std::string standardizedPath(const std::string& path);
// The path with symbolic links resolved and standardized; when it cannot be
// resolved (missing, unreadable), the standardized path.
std::string resolvedPath(const std::string& path);
// The account's home folder from the user database (real user id), else $HOME.
std::string accountHome();
// $XDG_CONFIG_HOME when absolute, else accountHome() + "/.config".
std::string configHome();
// $XDG_DATA_HOME when absolute, else accountHome() + "/.local/share".
std::string dataHome();
// Creates `path` and its missing parents with mode 0700; true when it is a
// directory afterwards.
bool makeFolders(const std::string& path);
// The app's local state file: dataHome() (created 0700 when missing) +
// "/BrightNook/local-state.json"; nullopt when the data folder cannot be made.
std::optional<std::string> localStatePath();
// file:// URI of an absolute path, every byte outside the unreserved set
// percent-encoded.
std::string fileUri(const std::string& path);

}  // namespace bnhost
