/*
 * Builds a function that lists the paths of running programs by going through the process folders
 * under procRoot. A process can add two paths, its executable and the AppImage named in its
 * environment, and the two are looked up independently, so one may be missing. Processes may end
 * during the walk; a failed read then just adds nothing. Duplicates are kept.
 */
#include "host/src/library/RunningApplications.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <memory>

#include "base/Fd.h"
#include "base/FolderListing.h"
#include "base/Paths.h"

namespace bnhost::library {

namespace {

// An environment passes the kernel's argument limits long before this.
constexpr std::size_t kMaxEnvironBytes = 4u * 1024u * 1024u;

// An empty name is refused, since the loop alone would accept it. The cast is needed because
// isdigit is undefined for negative char values.
bool allDigits(const char* name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    return true;
}

// /proc/PID/environ reads as a file of size 0, so it is read to its end here.
std::optional<std::string> readEnviron(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[16 * 1024];
    // Tested before a read, so the text can pass the limit by less than one buffer; what lies
    // beyond is left unread.
    while (text.size() < kMaxEnvironBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

}  // namespace

// The first match wins. In "A=1", NUL, "APPIMAGE=/x", NUL, the first entry is cut off and the
// second gives "/x". A last entry without its NUL is still read, as substr then takes the rest.
std::optional<std::string> appImageOfEnvironment(std::string_view environ)
{
    constexpr std::string_view key = "APPIMAGE=";
    while (!environ.empty()) {
        const std::size_t end = environ.find('\0');
        const std::string_view entry = environ.substr(0, end);
        if (entry.starts_with(key))
            return std::string(entry.substr(key.size()));
        if (end == std::string_view::npos)
            break;
        environ.remove_prefix(end + 1);
    }
    return std::nullopt;
}

RunningApps runningFromProc(std::vector<std::string> extra, std::string procRoot)
{
    // Both arguments are owned by the returned function, and /proc is read anew on each call.
    return [extra = std::move(extra), procRoot = std::move(procRoot)] {
        std::vector<std::string> running = extra;
        const bn::fs::UniqueFd proc(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!proc.valid())
            return running;
        std::vector<bn::fs::FolderEntry> entries;
        (void)bn::fs::listFolder(proc.get(), entries);
        for (const bn::fs::FolderEntry& entry : entries) {
            if (!allDigits(entry.name.c_str()))
                continue;
            const std::string process = procRoot + "/" + entry.name;
            char target[4096];
            // readlink writes no terminating NUL, so the length it returns sets the end of the
            // path.
            const ssize_t n = ::readlink((process + "/exe").c_str(), target, sizeof target - 1);
            if (n > 0)
                running.emplace_back(target, static_cast<std::size_t>(n));
            if (const auto environ = readEnviron(process + "/environ")) {
                if (const auto appImage = appImageOfEnvironment(*environ)) {
                    // Normalized so that it can be compared as text with entry paths; a value
                    // without a normal form is dropped.
                    if (const auto clean = bn::normalizeAbsolutePath(*appImage))
                        running.push_back(*clean);
                }
            }
        }
        return running;
    };
}

}  // namespace bnhost::library
