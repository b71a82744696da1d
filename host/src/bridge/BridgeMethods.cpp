/*
 * Builds the host's library and folder handlers from the bridge's services. The base load and save
 * are defined here because their parameters need the complete LibraryDocument, which the header
 * only forward-declares.
 */
#include "host/src/bridge/BridgeMethods.h"

#include "host/src/bridge/HostFolderMethods.h"
#include "host/src/bridge/HostLibraryMethods.h"
#include "host/src/library/LibraryDocument.h"

namespace bnhost {

std::optional<EncodedJob> LibraryMethods::load(std::optional<library::LibraryDocument>) { return std::nullopt; }

std::optional<Job> LibraryMethods::save(library::LibraryDocument) { return std::nullopt; }

std::unique_ptr<LibraryMethods> makeLibraryMethods(const BridgeServices& services)
{
    return makeHostLibraryMethods(services);
}

std::unique_ptr<FolderMethods> makeFolderMethods(const BridgeServices& services)
{
    return makeHostFolderMethods(services);
}

}  // namespace bnhost
