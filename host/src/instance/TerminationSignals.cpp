#include "host/src/instance/TerminationSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "host/src/folders/OwnRemoval.h"

namespace bnhost {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int wakeFd = -1;  // the pipe's writing end; set once before the handlers

void onSignal(int signal)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(wakeFd, &byte, 1);
    errno = saved;
}

}  // namespace

void endAfterRemovals()
{
    static std::atomic<bool> started{false};
    if (started.exchange(true))
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    wakeFd = fds[1];
    std::thread([readFd = fds[0]] {
        unsigned char byte = 0;
        while (::read(readFd, &byte, 1) != 1) {
        }
        // Held until the process is gone: no removal starts after this one.
        OwnRemoval::endAll();
        const int signal = byte;
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        std::_Exit(128 + signal);  // not reached: the signal ends the process
    }).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        // A signal the starter chose to ignore (nohup, a background job) stays ignored.
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace bnhost
