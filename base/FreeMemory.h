#pragma once
// Giving memory back to the system after a large piece of work.

namespace bn {

// Returns the pages the allocator holds free, in every thread's arena, to
// the system. Call it once many megabytes of short-lived values are gone
// (a library document of 100,000 entries read, encoded and decoded):
// without it the process keeps their pages for good. Takes a few
// milliseconds; call it off the UI thread.
void releaseFreeMemory();

}  // namespace bn
