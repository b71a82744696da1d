/*
 * Answers questions about mounts by scanning /proc/self/mountinfo afresh on each call, with no
 * state kept between calls. One template splits the lines and hands them to a callback, which
 * decides when to stop. An unreadable table gives nullopt from both public functions.
 */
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
                // "my\040disk" becomes "my disk": octal 40 is 32, a space. The three digits are
                // skipped here and the backslash by the loop.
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
    // The mount point itself counts as within, and the root holds every path.
    return mountPoint == "/" || path == mountPoint || bn::isStrictlyInside(path, mountPoint);
}

// The fields of one mountinfo line this file needs.
struct MountLine {
    std::string id;
    std::string device;  // "major:minor"
    std::string mountPoint;
};

// Calls `visit` for each line of /proc/self/mountinfo until it answers true;
// false when the file cannot be read.
template <typename Visit>
bool forEachMount(Visit visit)
{
    std::ifstream in("/proc/self/mountinfo");
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point ...
        std::istringstream fields(line);
        std::string parent, root;
        MountLine mount;
        // A line with fewer than five fields is passed over rather than ending the scan.
        if (!(fields >> mount.id >> parent >> mount.device >> root >> mount.mountPoint))
            continue;
        // Undone only after the split, because a space inside a path would otherwise cut the field
        // in two.
        mount.mountPoint = unescapeMountField(mount.mountPoint);
        if (visit(mount))
            break;
    }
    return true;
}

}  // namespace

std::optional<bool> hasMountInside(const std::string& path)
{
    bool found = false;
    const bool read = forEachMount([&](const MountLine& mount) {
        // Overwritten for each line, which works because the scan stops at the first true.
        found = bn::isStrictlyInside(mount.mountPoint, path);
        return found;
    });
    if (!read)
        return std::nullopt;
    return found;
}

std::optional<std::string> mountPointOf(const FileIdentity& item, const std::string& itemPath)
{
    std::optional<std::string> byId;
    std::optional<std::string> byDevice;
    const bool read = forEachMount([&](const MountLine& mount) {
        if (item.mountId != 0) {
            if (mount.id == std::to_string(item.mountId))
                byId = mount.mountPoint;
            // A known mount id is exact, so the scan ends at its line. If no line has it, the
            // answer is nullopt, with no fallback to the device.
            return byId.has_value();
        }
        const auto colon = mount.device.find(':');
        if (colon == std::string::npos)
            return false;
        // "8:1" gives major 8 and minor 1, joined again by makedev to compare with `dev`.
        const unsigned major = static_cast<unsigned>(std::strtoul(mount.device.substr(0, colon).c_str(), nullptr, 10));
        const unsigned minor = static_cast<unsigned>(std::strtoul(mount.device.substr(colon + 1).c_str(), nullptr, 10));
        if (makedev(major, minor) != item.dev || !pathWithin(itemPath, mount.mountPoint))
            return false;
        // The longest matching mount point is the one that holds the item.
        if (!byDevice || mount.mountPoint.size() > byDevice->size())
            byDevice = mount.mountPoint;
        // The scan goes on to the end, since a longer match may follow: with "/" and "/home" on
        // one device, "/home/x" belongs to "/home". Of equally long matches the first is kept.
        return false;
    });
    if (!read)
        return std::nullopt;
    return item.mountId != 0 ? byId : byDevice;
}

}  // namespace bn::fs
