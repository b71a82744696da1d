#include "host/src/instance/TerminationSignals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "host/src/folders/RemovalJournal.h"

namespace bnhost {

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void holdTerminationSignals()
{
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void endAfterRemovals(std::string dataHome)
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    std::thread([dataHome = std::move(dataHome)] {
        const sigset_t set = terminationSignals();
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        // Held until the process is gone: no removal starts after this one.
        const FolderResult<bn::fs::UniqueFd> turn = RemovalJournal(dataHome).turn();
        ::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
        std::_Exit(128 + signal);  // not reached: the signal ends the process
    }).detach();
}

}  // namespace bnhost
