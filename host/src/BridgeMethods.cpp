#include "host/src/BridgeMethods.h"

namespace bnhost {

// The library scanner and the folder file operations plug in here.
std::unique_ptr<LibraryMethods> makeLibraryMethods(const BridgeServices&)
{
    return std::make_unique<LibraryMethods>();
}

std::unique_ptr<FolderMethods> makeFolderMethods(const BridgeServices&)
{
    return std::make_unique<FolderMethods>();
}

}  // namespace bnhost
