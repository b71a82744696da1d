/*
 * Walks a bundle's folder tree depth-first on an explicit stack of open folders, adding up file
 * sizes and folding each entry's path and identity into one sum. The result carries the byte total
 * and a stamp built from the root's identity and the totals. Entries that cannot be read only
 * clear `complete`, while a root that cannot be opened or differs at the end throws.
 */
#include "host/src/library/AppMeasure.h"

#include <dirent.h>
#include <fcntl.h>

#include <memory>
#include <vector>

#include "base/NoFollow.h"
#include "host/src/errors/HostErrors.h"
#include "host/src/library/ItemStatus.h"

namespace bnhost::library {

namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

struct OpenFolder {
    std::unique_ptr<DIR, DirCloser> dir;
    std::string path;
};

[[noreturn]] void changed() { throw LibraryFailure(LibraryError::changed); }

}  // namespace

// 64-bit FNV-1a over the bytes of `path`, then `identity`; the unsigned cast keeps bytes above
// 0x7f from being sign-extended into the hash.
std::uint64_t itemHash(std::string_view path, std::string_view identity)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::string_view part : {path, identity})
        for (const char c : part) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 0x100000001b3ULL;
        }
    return hash;
}

AppMeasurement measureApp(const std::string& bundle, const MeasureHooks& hooks)
{
    const std::optional<ItemStatus> start = statusOf(bundle);
    const std::optional<ItemStatus> second = statusOf(bundle);
    if (!start || !second || !second->isDirectory())
        changed();
    bn::fs::UniqueFd rootFd = bn::fs::openNoLinks(AT_FDCWD, bundle, O_RDONLY | O_DIRECTORY);
    if (!rootFd.valid())
        changed();
    DIR* rootDir = ::fdopendir(rootFd.get());
    if (!rootDir)
        changed();
    // The stream owns the descriptor from here; releasing it earlier would leak it when fdopendir
    // fails.
    rootFd.release();

    AppMeasurement result;
    std::uint64_t sum = 0;
    std::int64_t count = 0;
    std::vector<OpenFolder> stack;
    stack.push_back({std::unique_ptr<DIR, DirCloser>(rootDir), bundle});
    bool limitReached = false;
    while (!stack.empty() && !limitReached) {
        OpenFolder& top = stack.back();
        // readdir returns null both at the end and on an error; only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* entry = ::readdir(top.dir.get());
        if (!entry) {
            if (errno != 0)
                result.complete = false;
            stack.pop_back();
            continue;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = top.path + "/" + name;
        // Its result is not used, so only an exception can end the walk here; unwinding the stack
        // closes the open folders.
        if (hooks.checkStop)
            hooks.checkStop();
        if (hooks.report)
            hooks.report(path);
        if (count + 1 > kMaxBundleItems) {
            // One past the cap, so the stamp's count differs from that of a bundle holding exactly
            // the cap.
            count = kMaxBundleItems + 1;
            result.complete = false;
            limitReached = true;
            break;
        }
        const int dirFd = ::dirfd(top.dir.get());
        const std::optional<ItemStatus> status = statusAt(dirFd, name);
        if (!status) {
            result.complete = false;
            ++count;
            continue;
        }
        if (status->isRegular() && status->size > 0)
            result.bytes += status->size;
        // Wrapping addition does not depend on order, so the order in which readdir lists entries
        // leaves the stamp alone.
        sum += itemHash(path, status->identity());
        ++count;
        if (status->isDirectory()) {
            // Opened from its parent without following a link: a folder
            // swapped for a link on the way is not entered.
            const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            DIR* sub = fd >= 0 ? ::fdopendir(fd) : nullptr;
            if (!sub) {
                if (fd >= 0)
                    ::close(fd);
                result.complete = false;
                continue;
            }
            // `top` may dangle once the vector grows, so it is fetched anew on each turn.
            stack.push_back({std::unique_ptr<DIR, DirCloser>(sub), path});
        }
    }

    const std::optional<ItemStatus> last = statusOf(bundle);
    if (!last || last->identity() != start->identity())
        changed();
    result.stamp =
        last->identity() + "|" + std::to_string(sum) + "|" + std::to_string(count) + "|" + std::to_string(result.bytes);
    return result;
}

}  // namespace bnhost::library
