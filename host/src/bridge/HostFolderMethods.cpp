/*
 * Saves and loads the folder scan and trashes, deletes or restores folder items. Apart from
 * storedScan(), the operations return a Job that holds its own copy of the argument and touches
 * nothing until it is run. A failed FolderResult is thrown inside the job, so whoever runs it must
 * catch.
 */
#include "host/src/bridge/HostFolderMethods.h"

#include "base/UserFolders.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/GrantStore.h"
#include "host/src/storage/HostPaths.h"

namespace bnhost {

namespace {

// The folder error itself is thrown: failure() answers it and failureCause()
// logs its kind, errno and place.
template <typename T>
T valueOrRaise(FolderResult<T> result)
{
    if (const FolderError* e = failureOf(result))
        throw *e;
    // Reached only with a result that holds no error, so std::get finds the value.
    return std::get<T>(std::move(result));
}

}  // namespace

HostFolderMethods::HostFolderMethods(const GrantView& grants, std::string programFolder, std::string dataHome)
    : authorization_(grants, std::move(programFolder)),
      store_(authorization_, dataHome),
      operations_(authorization_, FreedesktopTrash(dataHome))
{}

// Loads during the call itself, not in a later job.
std::optional<engine::Value> HostFolderMethods::storedScan() { return store_.load(); }

std::optional<Job> HostFolderMethods::saveScan(engine::Value document)
{
    // Captures `this`, so the object must outlive its jobs.
    return Job([this, document = std::move(document)] {
        valueOrRaise(store_.save(document));
        return engine::Value();
    });
}

std::optional<Job> HostFolderMethods::trash(protocol::FolderItem item)
{
    // The value of a successful trash is handed back to the caller; the other jobs answer with an
    // empty value.
    return Job([this, item = std::move(item)] { return engine::Value(valueOrRaise(operations_.trash(item))); });
}

std::optional<Job> HostFolderMethods::deletePermanently(protocol::FolderItem item)
{
    return Job([this, item = std::move(item)] {
        valueOrRaise(operations_.deletePermanently(item));
        return engine::Value();
    });
}

std::optional<Job> HostFolderMethods::restore(std::string token)
{
    return Job([this, token = std::move(token)] {
        valueOrRaise(operations_.restore(token));
        return engine::Value();
    });
}

std::unique_ptr<FolderMethods> makeHostFolderMethods(const BridgeServices& services)
{
    return std::make_unique<HostFolderMethods>(
        services.access, services.options.programFolder.value_or(hostProgramFolder()), bn::fs::dataHome());
}

}  // namespace bnhost
