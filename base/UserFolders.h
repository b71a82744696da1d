#pragma once
// The account's home folder, its XDG configuration and data folders, and the
// home's standard folders as the XDG user folders name them
// ($XDG_CONFIG_HOME/user-dirs.dirs, localised names included).
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bn::fs {

// $HOME when it is an absolute path naming an existing folder, else the
// account's home from the user database (real user id), else "/". Normalised
// (no trailing "/").
std::string homeFolder();

// $XDG_CONFIG_HOME when absolute, else homeFolder() + "/.config".
std::string configHome();

// $XDG_DATA_HOME when absolute, else homeFolder() + "/.local/share".
std::string dataHome();

// The home's standard folders, in the order the library walks them.
enum class UserFolder { desktop, documents, download, pictures, videos, music };
inline constexpr std::array<UserFolder, 6> kUserFolders = {UserFolder::desktop,  UserFolder::documents,
                                                           UserFolder::download, UserFolder::pictures,
                                                           UserFolder::videos,   UserFolder::music};

// The values of a user-dirs.dirs text, by key ("XDG_VIDEOS_DIR"), as
// xdg-user-dirs writes them: KEY="$HOME/name" or KEY="/absolute/path", the
// value in double quotes with a backslash taking the next byte as it is.
// "$HOME" is replaced with `home`; the paths come back normalised. Comments,
// blank lines and lines of any other form are left out; a key set twice
// keeps its last value.
std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home);

// The standard folders of `home` from configFolder + "/user-dirs.dirs": the
// folder set there, else its English default ("Desktop", "Documents",
// "Downloads", "Pictures", "Videos", "Music"). A folder equal to the home or
// outside it is none. An unreadable or missing file gives the defaults.
class UserFolders {
public:
    static UserFolders read(const std::string& home, const std::string& configFolder = configHome());

    const std::optional<std::string>& operator[](UserFolder which) const
    {
        return folders_[static_cast<std::size_t>(which)];
    }
    // The folders that are set, in kUserFolders order, each path once.
    std::vector<std::string> distinct() const;

private:
    std::array<std::optional<std::string>, kUserFolders.size()> folders_;
};

}  // namespace bn::fs
