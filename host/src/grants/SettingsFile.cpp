#include "host/src/grants/SettingsFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/AtomicFile.h"
#include "base/CappedFile.h"
#include "base/Fd.h"
#include "base/FileLock.h"
#include "base/Folders.h"
#include "base/JsonNesting.h"
#include "base/LinkedFile.h"
#include "base/Paths.h"
#include "base/ResolvedPath.h"

namespace bnhost {
namespace {

constexpr off_t kMaxSettingsBytes = 64 * 1024 * 1024;

}  // namespace

SettingsFile::SettingsFile(std::string path) : path_(std::move(path)) {}

std::string SettingsFile::linkText() const { return bn::fs::linkText(path_); }

SettingsFile::Status SettingsFile::read(nlohmann::ordered_json& out) const
{
    out = nlohmann::ordered_json::object();
    // Non-blocking so a FIFO at the path cannot hang the host.
    bn::fs::UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno == ENOENT ? Status::missing : Status::broken;
    const std::optional<std::string> read = bn::fs::readCappedFile(fd.get(), kMaxSettingsBytes);
    if (!read)
        return Status::broken;
    const std::string& text = *read;
    // Deep nesting would overflow the stack when the tree is built or dumped.
    if (!bn::jsonNestingWithin(text))
        return Status::broken;
    auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
    if (!doc.is_object())
        return Status::broken;
    out = std::move(doc);
    return Status::loaded;
}

SettingsFile::Update SettingsFile::update(const std::function<bool(nlohmann::ordered_json&)>& change) const
{
    if (!bn::fs::makeFolders(bn::splitParent(path_).first, 0700))
        return Update::failed;
    const bn::fs::UniqueFd lock = bn::fs::lockFileOf(path_);
    if (!lock.valid())
        return Update::failed;
    nlohmann::ordered_json settings;
    if (read(settings) == Status::broken)
        return Update::broken;
    const nlohmann::ordered_json before = settings;
    if (!change(settings) || settings == before)
        return Update::unchanged;
    std::string text;
    try {
        text = settings.dump(2) + "\n";
    } catch (const nlohmann::json::exception&) {
        return Update::failed;
    }
    const std::optional<std::string> target = bn::fs::fileToReplace(path_);
    if (!target)
        return Update::danglingLink;
    // Every copy of ours reaches a linked target through this path, so the
    // lock we hold guards the target too: the temporary file is our fixed
    // "<target>.writing" in the target's folder, and what a killed writer of
    // ours left there (that name, ".<target>.<random>.writing") is cleared.
    // The target's own "<target>.lock" is not taken, so the user's folder
    // (a dotfiles repository) never gains a lock file of ours.
    const auto failure = bn::fs::writeFileAtomically(*target, text, {.mode = 0600, .lockHeld = true});
    // The settings are in place once renamed; a failed flush of the folder
    // after that does not undo them.
    if (failure && failure->step != bn::fs::AtomicWriteFailure::Step::flushFolder)
        return Update::failed;
    return Update::written;
}

}  // namespace bnhost
