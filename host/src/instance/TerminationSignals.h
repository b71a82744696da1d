#pragma once
// Ending on SIGTERM, SIGINT or SIGHUP (a logout, `kill`, Ctrl+C) without
// cutting a removal in half: the signal only wakes a thread of ours, which
// waits until the removal in progress is done (it holds the user's removal
// turn, see RemovalJournal), keeps the turn so no other starts, and then ends
// the process by the same signal. Programs the host starts get the signals'
// default handling back when they are executed; a signal ignored when the
// process started stays ignored.
//
//   bnhost::endAfterRemovals(bn::fs::dataHome());  // early in main
#include <string>

namespace bnhost {

// Installs the handlers and starts the thread (once per process). `dataHome`:
// the user's data folder, where the removal turn lives.
void endAfterRemovals(std::string dataHome);

}  // namespace bnhost
