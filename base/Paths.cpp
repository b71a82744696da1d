/*
 * Splits, cleans, compares and joins path texts without touching the file system, so symbolic
 * links play no part in the answers. Containment rests on the clean form: both paths are checked
 * for it first, and then a prefix test plus one separator test is enough. Functions that return
 * string views point into the caller's text, which must outlive them.
 */
#include "base/Paths.h"

namespace bn {

std::vector<std::string_view> pathComponents(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        // Skips empty components: "/a//b/" has empty runs at 0 and 3 and yields "a" and "b".
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool isCleanAbsolutePath(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    // Must come before the trailing slash test, which would refuse "/".
    if (path.size() == 1)
        return true;
    if (path.back() == '/')
        return false;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> normalizeAbsolutePath(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    for (const std::string_view part : pathComponents(path)) {
        // A ".." with nothing left to drop is ignored, so "/a/../../b" becomes "/b".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
    }
    if (parts.empty())
        return std::string("/");
    std::string out;
    out.reserve(path.size());
    for (const auto part : parts) {
        out.push_back('/');
        out.append(part);
    }
    return out;
}

std::optional<std::string_view> relativeInside(std::string_view path, std::string_view root)
{
    if (!isCleanAbsolutePath(path) || !isCleanAbsolutePath(root))
        return std::nullopt;
    // "/" already ends in the separator that the general test looks for after the root.
    if (root == "/")
        return path.size() > 1 ? std::optional(path.substr(1)) : std::nullopt;
    // The size test comes first and keeps path[root.size()] in range. For "/h/proj2/x" and root
    // "/h/proj" the prefix matches, but byte 7 is "2", not "/".
    if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
        return std::nullopt;
    return path.substr(root.size() + 1);
}

bool isStrictlyInside(std::string_view path, std::string_view root) { return relativeInside(path, root).has_value(); }

std::string_view lastComponent(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::pair<std::string, std::string> splitParent(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {".", std::string(path)};
    // Cutting at slash 0 would give an empty parent instead of "/".
    if (slash == 0)
        return {"/", std::string(path.substr(1))};
    return {std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    // Keeps "/" and "a" from becoming "//a".
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

}  // namespace bn
