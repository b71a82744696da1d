#include "base/MountPoints.h"

#include <sys/sysmacros.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Paths.h"

namespace bn::fs {

namespace {

// Undoes the octal escapes (\040 and the like) of a mountinfo field.
std::string unescapeMountField(const std::string& field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out.push_back(static_cast<char>(std::stoi(digits, nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

bool pathWithin(const std::string& path, const std::string& mountPoint)
{
    return mountPoint == "/" || path == mountPoint || bn::isStrictlyInside(path, mountPoint);
}

}  // namespace

std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath)
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return std::nullopt;
    std::optional<std::string> byDevice;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string id, parent, devText, root, mountPoint;
        if (!(fields >> id >> parent >> devText >> root >> mountPoint))
            continue;
        mountPoint = unescapeMountField(mountPoint);
        if (item.mountId != 0) {
            if (id == std::to_string(item.mountId))
                return mountPoint;
            continue;
        }
        const auto colon = devText.find(':');
        if (colon == std::string::npos)
            continue;
        const unsigned major = static_cast<unsigned>(std::strtoul(devText.substr(0, colon).c_str(), nullptr, 10));
        const unsigned minor = static_cast<unsigned>(std::strtoul(devText.substr(colon + 1).c_str(), nullptr, 10));
        if (makedev(major, minor) != item.dev || !pathWithin(itemPath, mountPoint))
            continue;
        // The longest matching mount point is the one that holds the item.
        if (!byDevice || mountPoint.size() > byDevice->size())
            byDevice = mountPoint;
    }
    return byDevice;
}

}  // namespace bn::fs
