#pragma once
// Running a job later on the main thread.
#include <functional>

namespace bn {

// Queues `job` to run on the thread of the application object, after the
// current event has been handled, never inside this call. Safe from any
// thread. Without an application object (before it exists, after it has
// gone) the job is dropped and the answer is false.
bool postToMain(std::function<void()> job);

}  // namespace bn
