/*
 * Finds the account's folders from the environment, the user database and the user-dirs.dirs file.
 * Paths taken from these sources are normalised before use, which the later containment test
 * depends on. Reading the standard folders parses the file into a map by key, fills gaps with the
 * English defaults, and then keeps just the folders strictly inside the home. Nothing is cached:
 * each call looks at the environment or the file again.
 */
#include "base/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/CappedFile.h"
#include "base/Paths.h"

namespace bn::fs {

namespace {

// Accepts the null that getenv gives for an unset variable; an empty or relative value also counts
// as not set.
std::optional<std::string> absoluteFrom(const char* text)
{
    if (!text || text[0] != '/')
        return std::nullopt;
    return normalizeAbsolutePath(text);
}

bool isFolder(const std::string& path)
{
    // stat follows links, so a home that is a link to a folder is accepted.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Unlike $HOME, the folder named by the variable need not exist.
std::string xdgFolder(const char* variable, std::string_view fallback)
{
    if (const auto value = absoluteFrom(std::getenv(variable)))
        return *value;
    return joinPath(homeFolder(), fallback);
}

}  // namespace

std::string homeFolder()
{
    if (const auto home = absoluteFrom(std::getenv("HOME")); home && isFolder(*home))
        return *home;
    // The entry lives in static storage that a later lookup may overwrite, so the path is copied
    // out at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry) {
        if (const auto home = absoluteFrom(entry->pw_dir))
            return *home;
    }
    return "/";
}

std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

namespace {

constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

struct Standard {
    const char* key;
    const char* name;  // the English default
};
// Row order must match the UserFolder values, because read() stores by row index and operator[]
// looks up by enum value. A missing row would leave a null key.
constexpr std::array<Standard, kUserFolders.size()> kStandard = {{
    {"XDG_DESKTOP_DIR", "Desktop"},
    {"XDG_DOCUMENTS_DIR", "Documents"},
    {"XDG_DOWNLOAD_DIR", "Downloads"},
    {"XDG_PICTURES_DIR", "Pictures"},
    {"XDG_VIDEOS_DIR", "Videos"},
    {"XDG_MUSIC_DIR", "Music"},
}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool isKeyByte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// One line: KEY="value" with optional blanks around "=" and after the
// closing quote; the value with its escapes taken out.
std::optional<std::pair<std::string, std::string>> parseLine(std::string_view line)
{
    line = skipBlanks(line);
    std::size_t keyEnd = 0;
    while (keyEnd < line.size() && isKeyByte(line[keyEnd]))
        ++keyEnd;
    // Comments and blank lines end here, since "#" is not a key byte.
    if (keyEnd == 0)
        return std::nullopt;
    std::string key(line.substr(0, keyEnd));
    line = skipBlanks(line.substr(keyEnd));
    if (line.empty() || line.front() != '=')
        return std::nullopt;
    line = skipBlanks(line.substr(1));
    if (line.empty() || line.front() != '"')
        return std::nullopt;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    while (!line.empty()) {
        const char c = line.front();
        line.remove_prefix(1);
        if (c == '"') {
            closed = true;
            break;
        }
        // The next byte is taken literally, so an escaped quote does not close the value. A
        // backslash at the end of the line rejects the line.
        if (c == '\\') {
            if (line.empty())
                return std::nullopt;
            value.push_back(line.front());
            line.remove_prefix(1);
            continue;
        }
        value.push_back(c);
    }
    line = skipBlanks(line);
    // After the closing quote only blanks or a "#" comment may follow.
    if (!closed || !(line.empty() || line.front() == '#'))
        return std::nullopt;
    return std::pair{std::move(key), std::move(value)};
}

// "$HOME" or "$HOME/..." relative to `home`, else an absolute path.
std::optional<std::string> expandHome(const std::string& value, std::string_view home)
{
    constexpr std::string_view prefix = "$HOME";
    if (value.starts_with(prefix)) {
        const std::string_view rest = std::string_view(value).substr(prefix.size());
        // Refuses longer names that merely begin with the prefix, such as "$HOMEX/a".
        if (!rest.empty() && rest.front() != '/')
            return std::nullopt;
        // The added slash may double up: home "/h" and rest "/Videos" give "/h//Videos",
        // normalised to "/h/Videos". An empty rest gives the home itself.
        return normalizeAbsolutePath(std::string(home) + "/" + std::string(rest));
    }
    if (value.empty() || value.front() != '/')
        return std::nullopt;
    return normalizeAbsolutePath(value);
}

}  // namespace

std::map<std::string, std::string> parseUserDirs(std::string_view text, std::string_view home)
{
    std::map<std::string, std::string> values;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // The last line may lack a newline; emptying the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const auto parsed = parseLine(line);
        if (!parsed)
            continue;
        // A value that cannot be expanded leaves an earlier value for the same key in place.
        if (const auto path = expandHome(parsed->second, home))
            values[parsed->first] = *path;
    }
    return values;
}

UserFolders UserFolders::read(const std::string& home, const std::string& configFolder)
{
    const std::optional<std::string> text = readCappedFile(joinPath(configFolder, "user-dirs.dirs"), kMaxUserDirsBytes);
    const std::map<std::string, std::string> set =
        text ? parseUserDirs(*text, home) : std::map<std::string, std::string>{};
    UserFolders folders;
    for (std::size_t i = 0; i < kStandard.size(); ++i) {
        const auto found = set.find(kStandard[i].key);
        const std::string path = found != set.end() ? found->second : joinPath(home, kStandard[i].name);
        // A folder set to "$HOME/" equals the home and stays empty here, without falling back to
        // its default. `home` must itself be a clean absolute path, or every folder stays empty.
        if (isStrictlyInside(path, home))
            folders.folders_[i] = path;
    }
    return folders;
}

std::vector<std::string> UserFolders::distinct() const
{
    std::vector<std::string> paths;
    // Two keys may name one path, which is then listed at its first position.
    for (const auto& folder : folders_)
        if (folder && std::find(paths.begin(), paths.end(), *folder) == paths.end())
            paths.push_back(*folder);
    return paths;
}

}  // namespace bn::fs
