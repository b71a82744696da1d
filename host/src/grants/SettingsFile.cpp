#include "host/src/grants/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/Folders.h"
#include "base/Paths.h"

namespace bnhost {
namespace {

constexpr off_t kMaxSettingsBytes = 64 * 1024 * 1024;

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

SettingsFile::Status SettingsFile::read(nlohmann::ordered_json& out) const
{
    out = nlohmann::ordered_json::object();
    // Non-blocking so a FIFO at the path cannot hang the host.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Status::missing : Status::broken;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxSettingsBytes) {
        ::close(fd);
        return Status::broken;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return Status::broken;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > static_cast<std::size_t>(kMaxSettingsBytes)) {
            ::close(fd);
            return Status::broken;
        }
    }
    ::close(fd);
    auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!doc.is_object())
        return Status::broken;
    out = std::move(doc);
    return Status::loaded;
}

bool SettingsFile::write(const nlohmann::ordered_json& settings) const
{
    if (!bn::fs::makeFolders(bn::splitParent(path_).first, 0700))
        return false;
    std::string text;
    try {
        text = settings.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    // The settings are in place once renamed; a failed flush of the folder
    // after that does not undo them.
    const auto failure = bn::fs::writeFileAtomically(path_, text, {.mode = 0600});
    return !failure || failure->step == bn::fs::AtomicWriteFailure::Step::flushFolder;
}

}  // namespace bnhost
