/*
 * Checks what a removal record claims against the present state of the disk before recovery relies
 * on it. grantOfRecord and stagedNameIsOwn compare the record's text with the active grants and
 * the naming rule. openRecordedTrash accepts a few forms of path, opens the folder step by step
 * and hands out the descriptors it checked. infoOwnerOf then works on those descriptors, so it
 * needs the result of openRecordedTrash for the same record. Refusals are returned as text that
 * says why, while a missing folder is no refusal and gives invalid descriptors.
 */
#include "host/src/folders/RecordProof.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/MountPoints.h"
#include "base/Paths.h"
#include "base/PercentEncoding.h"
#include "host/src/folders/FreedesktopTrash.h"

namespace bnhost {

namespace {

using bn::fs::UniqueFd;

// An active root that is not a clean absolute path holds nothing, since the comparison of texts
// would mean little for it.
bool holds(const std::string& root, const std::string& folder)
{
    return bn::isCleanAbsolutePath(root) && (folder == root || bn::isStrictlyInside(folder, root));
}

// A folder of this user that is no link: `name` in `dirFd`.
std::variant<UniqueFd, std::string> ownFolderAt(int dirFd, const std::string& name)
{
    // O_PATH needs no read permission on the folder. The checks below ask the descriptor, not the
    // name, so they concern the same folder the caller gets.
    UniqueFd fd(::openat(dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        // Three outcomes: a valid descriptor, an invalid one when the folder is missing, or the
        // reason for a refusal.
        if (errno == ENOENT)
            return UniqueFd();
        return "its Trash folder's " + name + " is not a real folder";
    }
    const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(fd.get(), "");
    if (!id || !S_ISDIR(id->mode) || id->uid != ::geteuid())
        return "its Trash folder's " + name + " is not a folder of this user";
    return fd;
}

// The folder that holds the record's Trash folder and the Trash folder's
// name there, by the form of its path; the reason when it has none of the
// Trash folders' forms.
struct TrashForm {
    std::string holder;  // opened following links, as the Trash move does
    std::string name;
    std::string top;  // "" for the home Trash
    bool shared = false;
};

// For user 1000, "/mnt/d/.Trash-1000" gives holder and top "/mnt/d", while "/mnt/d/.Trash/1000"
// gives holder "/mnt/d/.Trash", name "1000", top "/mnt/d" and shared. An empty `dataHome` rules
// out the home Trash.
std::variant<TrashForm, std::string> formOf(const std::string& trashDir, const std::string& dataHome)
{
    if (!bn::isCleanAbsolutePath(trashDir) || trashDir == "/")
        return std::string("its Trash folder is not a clean absolute path");
    if (!dataHome.empty() && trashDir == bn::joinPath(dataHome, "Trash"))
        return TrashForm{dataHome, "Trash", "", false};
    const std::string uid = std::to_string(::geteuid());
    const auto [above, last] = bn::splitParent(trashDir);
    if (last == ".Trash-" + uid)
        return TrashForm{above, last, above, false};
    if (last == uid && bn::lastComponent(above) == ".Trash")
        return TrashForm{above, last, bn::splitParent(above).first, true};
    return std::string("its Trash folder is none of this user's Trash folders");
}

}  // namespace

std::optional<std::string> grantOfRecord(const RemovalRecord& record, const std::vector<std::string>& activeRoots)
{
    std::optional<std::string> found;
    for (const std::string& root : activeRoots) {
        if (!holds(root, record.parent))
            continue;
        // A record with a root is satisfied by that root alone. If it is no longer active the
        // result is nullopt, even when another active root holds the folder.
        if (!record.root.empty()) {
            // Roots that hold one folder lie inside each other, so the longest is the innermost:
            // for /home/u/docs/old, "/home/u/docs" wins over "/home/u".
            if (root == record.root)
                return root;
        } else if (!found || root.size() > found->size()) {
            found = root;
        }
    }
    return found;
}

bool stagedNameIsOwn(const RemovalRecord& record)
{
    if (record.id.empty())
        return isStagingName(record.staged);
    // With an identifier the whole name must match; merely having the staging form is not enough.
    return record.staged == stagingNameFor(record.id);
}

std::variant<RecordedTrash, std::string> openRecordedTrash(const RemovalRecord& record, const std::string& dataHome)
{
    std::variant<TrashForm, std::string> form = formOf(record.trashDir, dataHome);
    if (auto* refusal = std::get_if<std::string>(&form))
        return *refusal;
    const TrashForm& trash = std::get<TrashForm>(form);
    UniqueFd holder(::open(trash.holder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!holder.valid())
        return errno == ENOENT ? std::variant<RecordedTrash, std::string>(RecordedTrash{})
                               : std::string("its Trash folder cannot be reached");
    if (trash.shared) {
        // The shared .Trash of a mount must be a real sticky folder.
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(holder.get(), "");
        // The descriptor shows the folder after links were followed, this identity the name
        // itself. A link therefore shows up here as something other than a folder.
        const std::optional<bn::fs::FileIdentity> link =
            bn::fs::identityAt(AT_FDCWD, trash.holder);  // not followed when it is a link
        if (!id || !link || !S_ISDIR(link->mode) || !(id->mode & S_ISVTX))
            return std::string("its .Trash folder is not a real sticky folder");
    }
    std::variant<UniqueFd, std::string> dir = ownFolderAt(holder.get(), trash.name);
    if (auto* refusal = std::get_if<std::string>(&dir))
        return *refusal;
    const int dirFd = std::get<UniqueFd>(dir).get();
    if (dirFd < 0)
        return RecordedTrash{};
    if (!trash.top.empty()) {
        // At the top of the mount that holds it.
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(dirFd, "");
        // An unknown mount point compares unequal to `top` and is refused too. The home Trash has
        // no `top` and skips this test.
        if (!id || bn::fs::mountPointOf(*id, record.trashDir) != trash.top)
            return std::string("its Trash folder is not at the top of its mount");
    }
    // Each part may be missing by itself: its descriptor is then invalid, and the other one is
    // still handed out.
    std::variant<UniqueFd, std::string> files = ownFolderAt(dirFd, "files");
    std::variant<UniqueFd, std::string> info = ownFolderAt(dirFd, "info");
    for (const auto* part : {&files, &info})
        if (auto* refusal = std::get_if<std::string>(part))
            return *refusal;
    RecordedTrash opened{std::get<UniqueFd>(std::move(files)), std::get<UniqueFd>(std::move(info)), trash.top};
    if (opened.files.valid()) {
        // Trash moves are renames: the item's file system holds its Trash.
        const std::optional<bn::fs::FileIdentity> id = bn::fs::identityAt(opened.files.get(), "");
        // Without a files folder there is nothing to compare, so the device is tested only when it
        // was opened.
        if (!id || id->dev != record.item.dev)
            return std::string("its Trash folder is on another file system than the item");
    }
    return opened;
}

InfoOwner infoOwnerOf(const RecordedTrash& trash, const RemovalRecord& record)
{
    if (!trash.info.valid())
        return InfoOwner::none;
    const std::string infoName = record.trashName + ".trashinfo";
    // Only a plain "not there" counts as none. Another failure gives `other`, so an entry that
    // cannot be examined is not taken for absent or for ours.
    if (!bn::fs::identityAt(trash.info.get(), infoName))
        return errno == ENOENT ? InfoOwner::none : InfoOwner::other;
    // The test for an empty identifier comes first, so that a record without one cannot match an
    // info file that lacks one as well.
    if (record.id.empty() || FreedesktopTrash::infoRemovalId(trash.info.get(), infoName) != record.id)
        return InfoOwner::other;
    const std::string itemPath = bn::joinPath(record.parent, record.name);
    // `relative` is a view and may point into `itemPath`, which must therefore stay a named
    // variable.
    const std::optional<std::string_view> relative =
        trash.top.empty() ? std::nullopt : bn::relativeInside(itemPath, trash.top);
    // Compared in encoded form, as the info file holds it. With top "/mnt/d" the item
    // "/mnt/d/docs/a" is expected as "docs/a"; in the home Trash the full path is expected.
    const std::string pathText = bn::percentEncodePath(relative ? *relative : itemPath);
    return FreedesktopTrash::infoPath(trash.info.get(), infoName) == pathText ? InfoOwner::ours : InfoOwner::other;
}

}  // namespace bnhost
