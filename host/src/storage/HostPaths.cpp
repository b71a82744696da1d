#include "host/src/storage/HostPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/src/folders/FsTools.h"

namespace bnhost {

std::string standardizedPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t next = path.find('/', i);
        if (next == std::string::npos)
            next = path.size();
        std::string part = path.substr(i, next - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        i = next + 1;
    }
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string resolvedPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer))
        return standardizedPath(buffer);
    return standardizedPath(path);
}

std::string accountHome()
{
    std::string home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && entry->pw_dir[0])
        home = entry->pw_dir;
    else if (const char* env = std::getenv("HOME"); env && env[0])
        home = env;
    else
        home = "/";
    return home;
}

namespace {

std::string xdgFolder(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return standardizedPath(value);
    return standardizedPath(accountHome() + fallback);
}

}  // namespace

std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

bool makeFolders(const std::string& path)
{
    const std::string target = standardizedPath(path);
    std::size_t pos = 0;
    for (;;) {
        pos = target.find('/', pos + 1);
        const std::string prefix = pos == std::string::npos ? target : target.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (pos == std::string::npos)
            break;
    }
    struct stat st {};
    return ::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> localStatePath()
{
    const std::string folder = dataHome();
    // The app reads the path as text: a name that is not UTF-8 would reach it
    // changed and send its reads and writes elsewhere.
    if (!fs::validUtf8(folder) || !makeFolders(folder))
        return std::nullopt;
    return (folder == "/" ? std::string() : folder) + "/BrightNook/local-state.json";
}

std::string fileUri(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace bnhost
