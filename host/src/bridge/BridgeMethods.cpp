#include "host/src/bridge/BridgeMethods.h"

#include "host/src/bridge/DesktopFolderMethods.h"

namespace bnhost {

// The desktop library scanner plugs in here; until it does, its methods
// answer not implemented.
std::unique_ptr<LibraryMethods> makeLibraryMethods(const BridgeServices&)
{
    return std::make_unique<LibraryMethods>();
}

std::unique_ptr<FolderMethods> makeFolderMethods(const BridgeServices& services)
{
    return makeDesktopFolderMethods(services);
}

}  // namespace bnhost
