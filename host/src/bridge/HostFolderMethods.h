#pragma once
// The desktop channel's folder methods ("load"'s stored scan, "saveScan",
// "trash", "deletePermanently", "restore") on top of the folder scan store and
// the folder file operations. Jobs run on the bridge's worker and throw the
// operations' FolderError, which failure() maps to the reply.
#include <memory>
#include <string>

#include "host/src/bridge/BridgeMethods.h"
#include "host/src/folders/BuildCacheFolderOperations.h"
#include "host/src/folders/FolderAuthorization.h"
#include "host/src/folders/FolderError.h"
#include "host/src/folders/FolderScanStore.h"

namespace bnhost {

class HostFolderMethods : public FolderMethods {
public:
    // `grants` must outlive this object.
    HostFolderMethods(const GrantView& grants, std::string programFolder, std::string dataHome);

    std::optional<engine::Value> storedScan() override;
    std::optional<Job> saveScan(engine::Value document) override;
    std::optional<Job> trash(protocol::FolderItem item) override;
    std::optional<Job> deletePermanently(protocol::FolderItem item) override;
    std::optional<Job> restore(std::string token) override;

private:
    FolderAuthorization authorization_;
    FolderScanStore store_;
    BuildCacheFolderOperations operations_;
};

// The host's folder methods: the bridge's access store, the folder of the
// host program (options.programFolder, else that of /proc/self/exe) and the
// data folder.
std::unique_ptr<FolderMethods> makeHostFolderMethods(const BridgeServices& services);

}  // namespace bnhost
