#include "host/src/bridge/StartupRecovery.h"

#include <vector>

#include "base/Logging.h"
#include "host/src/bridge/SerialWorker.h"
#include "host/src/folders/RemovalRecovery.h"
#include "host/src/grants/GrantStore.h"

namespace bnhost {

namespace {

void logCount(const char* what, const RecoveryCount& count)
{
    if (count.finished + count.putBack + count.unresolved == 0)
        return;
    qCInfo(bn::lcHost, "%s: %d finished, %d put back, %d left for the next start", what, count.finished, count.putBack,
           count.unresolved);
}

}  // namespace

StartupRecovery::StartupRecovery(SerialWorker& worker, std::string dataHome, std::optional<std::string> home,
                                 std::optional<std::string> settingsPath)
{
    if (dataHome.empty() || dataHome.front() != '/')
        return;
    worker.post([dataHome] { logCount("Removals of an earlier run", recoverRemovals(RemovalJournal(dataHome))); });
    search_ = std::thread([this, dataHome, home = std::move(home), settingsPath = std::move(settingsPath)] {
        GrantStore store(home, settingsPath);
        store.reload();
        std::vector<std::string> roots;
        for (const ActiveGrant& grant : store.activeGrants())
            roots.push_back(grant.path);
        logCount("Items set aside by an older version",
                 recoverSetAside(RemovalJournal(dataHome), roots, [this] { return stop_.load(); }));
    });
}

StartupRecovery::~StartupRecovery()
{
    stop_ = true;
    if (search_.joinable())
        search_.join();
}

}  // namespace bnhost
