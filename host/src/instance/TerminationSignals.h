#pragma once
// Ending on SIGTERM, SIGINT or SIGHUP (a logout, `kill`, Ctrl+C) without
// cutting a removal in half: the signal only wakes a thread of ours, which
// waits until this process's removal in progress is done (OwnRemoval; a
// removal another copy has in progress is none of its business), keeps any
// other from starting here, and then ends the process by the same signal.
// Programs the host starts get the signals' default handling back when they
// are executed; a signal ignored when the process started stays ignored.
//
//   bnhost::endAfterRemovals();  // early in main

namespace bnhost {

// Installs the handlers and starts the thread (once per process).
void endAfterRemovals();

}  // namespace bnhost
