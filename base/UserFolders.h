#pragma once
// The account's home folder and its XDG configuration and data folders.
#include <string>

namespace bn::fs {

// $HOME when it is an absolute path naming an existing folder, else the
// account's home from the user database (real user id), else "/". Normalised
// (no trailing "/").
std::string homeFolder();

// $XDG_CONFIG_HOME when absolute, else homeFolder() + "/.config".
std::string configHome();

// $XDG_DATA_HOME when absolute, else homeFolder() + "/.local/share".
std::string dataHome();

}  // namespace bn::fs
