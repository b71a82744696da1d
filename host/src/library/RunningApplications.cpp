#include "host/src/library/RunningApplications.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <memory>

#include "base/Paths.h"

namespace bnhost::library {

std::string enclosingBundle(const std::string& executable)
{
    std::string path = bn::splitParent(executable).first;
    while (path.size() > 1) {
        auto [parent, name] = bn::splitParent(path);
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0)
            return path;
        path = parent;
    }
    return {};
}

RunningApps runningFromProc(std::vector<std::string> extra)
{
    return [extra = std::move(extra)] {
        std::vector<std::string> bundles = extra;
        std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
        if (!proc)
            return bundles;
        while (const dirent* entry = ::readdir(proc.get())) {
            if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0])))
                continue;
            char target[4096];
            const std::string link = std::string("/proc/") + entry->d_name + "/exe";
            const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            std::string bundle = enclosingBundle(std::string(target, static_cast<std::size_t>(n)));
            if (!bundle.empty())
                bundles.push_back(std::move(bundle));
        }
        return bundles;
    };
}

}  // namespace bnhost::library
