#pragma once
// Whether the host may store, trash or delete a generated folder that the app
// found: it must lie strictly inside an active grant, be a real folder reached
// without links, not hold the running host, and sit exactly where its kind
// label allows, next to the marker files of its project.
#include <optional>
#include <string>

#include "base/FileIdentity.h"
#include "engine/Value.h"
#include "host/src/grants/GrantView.h"
#include "host/src/storage/HostPaths.h"
#include "protocol/FolderItem.h"

namespace bnhost {

class FolderAuthorization {
public:
    // `programFolder`: the folder of the running host (refused as an item or
    // inside one). Reads the grants through `grants`, which must outlive this.
    explicit FolderAuthorization(const GrantView& grants, std::string programFolder = hostProgramFolder());

    bool authorized(const engine::Value& folder) const;
    bool authorized(const protocol::FolderItem& folder) const;

    // As `authorized`, answering the identity of the item as it was checked.
    std::optional<bn::fs::FileIdentity> check(const protocol::FolderItem& folder) const;

    // Whether some active grant's folder is exactly `root`.
    bool activeRoot(const std::string& root) const;

    const GrantView& grants() const { return grants_; }

private:
    bool labelAllows(const protocol::FolderItem& folder) const;

    const GrantView& grants_;
    std::string programFolder_;
};

}  // namespace bnhost
