#pragma once
// Test builds can stop a removal at one of its steps, so that a test kills
// the process exactly there. The program never arms a pause: only
// brightnook-hostctl does, when its input asks for one ({"op": "pause"}).
// Without BN_REMOVAL_PAUSES (every build without the tests) the pause calls
// compile to nothing and nothing can be armed.
#include <string>

namespace bnhost {

enum class RemovalOp { trash, deletion };

// In the order a removal passes them. A Trash move: recorded, reserved (its
// info file written), moved, settled (its record dropped). A deletion:
// recorded, staged (under its staging name), removing (the first entry of a
// folder gone), removed, settled.
enum class RemovalStep { recorded, reserved, staged, moved, removing, removed, settled };

// Arms one pause, `at` as "OP:STEP" ("trash:moved", "deletion:staged"): the
// first removal of OP that reaches STEP after this call (a start-up recovery
// too) appends "paused OP STEP" to `reportFile` and stops the process
// (SIGSTOP); once continued it goes on unpaused. False when `at` names no
// step, a pause is armed already, or this build has no pauses.
bool armRemovalPause(const std::string& at, const std::string& reportFile);

#ifdef BN_REMOVAL_PAUSES
void pauseRemoval(RemovalOp op, RemovalStep step);
#else
inline void pauseRemoval(RemovalOp, RemovalStep) {}
#endif

}  // namespace bnhost
