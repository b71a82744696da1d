/*
 * Resolves a path on the file system through realpath.
 */
#include "base/ResolvedPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

namespace bn::fs {

std::optional<std::string> resolvedPath(const std::string& path)
{
    // c_str() would end at the NUL and resolve a shorter path.
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        return std::nullopt;
    }
    // realpath allocates this buffer with malloc.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace bn::fs
