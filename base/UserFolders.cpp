#include "base/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/Paths.h"

namespace bn::fs {

namespace {

std::optional<std::string> absoluteFrom(const char* text)
{
    if (!text || text[0] != '/')
        return std::nullopt;
    return normalizeAbsolutePath(text);
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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
    if (const passwd* entry = ::getpwuid(::getuid()); entry) {
        if (const auto home = absoluteFrom(entry->pw_dir))
            return *home;
    }
    return "/";
}

std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }

}  // namespace bn::fs
