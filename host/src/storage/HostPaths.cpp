#include "host/src/storage/HostPaths.h"

#include <unistd.h>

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

std::string hostProgramFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    return bn::splitParent(std::string(buffer.data(), static_cast<std::size_t>(n))).first;
}

}  // namespace bnhost
