#pragma once
// What the host does about removals at start: the removal journal is settled
// on the worker before any request runs (RemovalRecovery), and the granted
// folders are searched for items older versions set aside, on a thread of
// its own so the first requests do not wait for the search. Each record not
// settled is logged (a warning with its file and reason) and told to the
// user through the RecoveryNotice.
#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace bnhost {

class RecoveryNotice;
class SerialWorker;

class StartupRecovery {
public:
    // `dataHome`: the user's data folder (journal, home Trash); `home` and
    // `settingsPath`: the access store's, for the granted folders. `notice`
    // must outlive the worker's job.
    StartupRecovery(SerialWorker& worker, RecoveryNotice& notice, std::string dataHome, std::optional<std::string> home,
                    std::optional<std::string> settingsPath);
    // Stops the search at its next check and waits for it.
    ~StartupRecovery();

    StartupRecovery(const StartupRecovery&) = delete;
    StartupRecovery& operator=(const StartupRecovery&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread search_;
};

}  // namespace bnhost
