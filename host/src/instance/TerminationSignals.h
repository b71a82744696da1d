#pragma once
// Ending on SIGTERM, SIGINT or SIGHUP (a logout, `kill`, Ctrl+C) without
// cutting a removal in half: one thread of ours takes these signals, waits
// until the removal in progress is done (it holds the user's removal turn,
// see RemovalJournal), keeps the turn so no other starts, and then ends the
// process by the same signal.
//
//   int main(int argc, char** argv) {
//       bnhost::holdTerminationSignals();   // before any thread starts
//       ...
//       bnhost::endAfterRemovals(bn::fs::dataHome());
#include <string>

namespace bnhost {

// Blocks the three signals in the calling thread, and so in every thread it
// starts later. Call first in main.
void holdTerminationSignals();

// Starts the thread that waits for them (once per process). `dataHome`: the
// user's data folder, where the removal turn lives.
void endAfterRemovals(std::string dataHome);

}  // namespace bnhost
