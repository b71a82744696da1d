#pragma once
// Moving items to the freedesktop.org Trash and back.
//
// The home trash is <data home>/Trash; an item on another mount goes to that
// mount's $topdir/.Trash/$uid (when .Trash is a real sticky folder) or
// $topdir/.Trash-$uid. Every Trash folder must be a real folder of ours: a
// link or a folder of another user is refused and nothing is touched.
// The Trash is found and the info file reserved (written whole under a
// temporary name, then renamed to its name without replacing anything)
// before anything moves, each step known to the removal journal first, whose
// identifier the info file carries; then the item is
// renamed from its place straight into files/ without replacing anything,
// and what arrived is checked: anything but the reviewed item goes back. A
// failed move removes the info file. Nothing is ever copied across file
// systems, and nothing falls back to deletion. A tree that holds a mount
// point never goes.
#include <ctime>
#include <optional>
#include <string>
#include <variant>

#include "base/Fd.h"
#include "base/FileIdentity.h"
#include "base/MountPoints.h"
#include "base/NoFollow.h"
#include "base/UserFolders.h"
#include "host/src/folders/FolderError.h"
#include "host/src/folders/SetAsideItem.h"

namespace bnhost {

// Where one trashed item went.
struct TrashRecord {
    std::string trashDir;                // the Trash folder that holds files/ and info/
    bn::fs::FileIdentity trashIdentity;  // that folder as it was when the item moved
    std::string name;                    // the item's name in files/ (info/<name>.trashinfo)
    std::string originalPath;            // where the item was
    std::string infoPathText;            // the Path= value of its info file
    bn::fs::FileIdentity item;           // the moved item (birth time included where known)

    std::string filesPath() const { return trashDir + "/files/" + name; }
    std::string infoPath() const { return trashDir + "/info/" + name + ".trashinfo"; }
};

class FreedesktopTrash {
public:
    // `dataHome`: the folder that holds the home trash ("Trash" inside it).
    explicit FreedesktopTrash(std::string dataHome = bn::fs::dataHome());

    // Moves the entry `name` of the folder `parentFd` (whose item path is
    // `originalPath`) to the Trash of the mount that holds it, when it is
    // `expected` and of `type`; `changed` otherwise. A mount point, or a
    // folder with a mount point inside, is `unavailable`. Another item that
    // took its place just before the move goes back, or stays in the Trash
    // with its info file when its name was taken meanwhile (`leftAt`).
    // `root`: the granted folder the item was checked against (kept in the
    // journal's record).
    FolderResult<TrashRecord> moveToTrash(int parentFd, const std::string& name, const std::string& originalPath,
                                          const std::string& root, const bn::fs::FileIdentity& expected,
                                          ItemType type) const;

    // Moves a trashed item back to `name` in `parentFd`, never replacing an
    // entry (EEXIST gives `changed` and nothing moves), then removes its info
    // file. Only when files/<name> is still the moved item (device, inode,
    // birth time) and its info file still names the original path: `changed`
    // otherwise. A missing item gives the system error (ENOENT).
    FolderResult<std::monostate> restore(const TrashRecord& record, int parentFd, const std::string& name) const;

    const std::string& dataHome() const { return dataHome_; }

    // The Path= value of the info file `infoName` in the folder `infoFd`;
    // nullopt when it is not a small regular file with exactly one such line.
    static std::optional<std::string> infoPath(int infoFd, const std::string& infoName);
    // The removal identifier the info file carries (see infoText); nullopt
    // without exactly one, or when it is not a small regular file.
    static std::optional<std::string> infoRemovalId(int infoFd, const std::string& infoName);
    // The temporary name an info file of the removal `id` is written under.
    static std::string infoDraftName(const std::string& id);

    // The text of an info file, with the removal's identifier in a key of our
    // own when there is one (exposed for tests).
    static std::string infoText(const std::string& encodedPath, std::time_t deletedAt,
                                const std::string& removalId = {});

private:
    std::string dataHome_;
};

}  // namespace bnhost
