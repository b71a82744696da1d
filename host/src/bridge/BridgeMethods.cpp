#include "host/src/bridge/BridgeMethods.h"

#include "host/src/bridge/HostFolderMethods.h"
#include "host/src/bridge/HostLibraryMethods.h"

namespace bnhost {

std::unique_ptr<LibraryMethods> makeLibraryMethods(const BridgeServices& services)
{
    return makeHostLibraryMethods(services);
}

std::unique_ptr<FolderMethods> makeFolderMethods(const BridgeServices& services)
{
    return makeHostFolderMethods(services);
}

}  // namespace bnhost
