#include "host/src/storage/HostPaths.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "base/Folders.h"
#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "base/ResolvedPath.h"
#include "base/UserFolders.h"
#include "base/Utf8.h"

namespace bnhost {

namespace {

// A relative path is read from the root, as the lexical normalisation always did.
std::string normalized(const std::string& path)
{
    const auto clean = bn::normalizeAbsolutePath(!path.empty() && path.front() == '/' ? path : "/" + path);
    return clean.value_or(path);
}

}  // namespace

std::string resolvedPath(const std::string& path) { return normalized(bn::fs::resolvedPath(path).value_or(path)); }

std::optional<std::string> localStatePath()
{
    const std::string folder = bn::fs::dataHome();
    // The app reads the path as text: a name that is not UTF-8 would reach it
    // changed and send its reads and writes elsewhere.
    if (!bn::isValidUtf8(folder) || !bn::fs::makeFolders(folder, 0700))
        return std::nullopt;
    return bn::joinPath(folder, "BrightNook/local-state.json");
}

std::string fileUri(const std::string& path) { return "file://" + bn::percentEncodePath(path); }

namespace {

std::string ownExecutable()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

std::string hostProgramFolder()
{
    const std::string executable = ownExecutable();
    return executable.empty() ? std::string() : bn::splitParent(executable).first;
}

std::vector<std::string> hostProgramFiles()
{
    std::vector<std::string> files;
    if (std::string executable = ownExecutable(); !executable.empty())
        files.push_back(std::move(executable));
    if (const char* appImage = std::getenv("APPIMAGE"))
        if (const auto path = bn::normalizeAbsolutePath(appImage))
            files.push_back(*path);
    return files;
}

}  // namespace bnhost
