#pragma once
// The library scanner's stop request, the one value a running worker operation
// shares with the main thread. "libraryCancel" sets it; "libraryBegin" and
// "libraryScan" clear it; operations read it between items.
#include <mutex>

namespace bnhost {

class LibraryStopFlag {
public:
    void set(bool stopped)
    {
        std::lock_guard lock(mutex_);
        stopped_ = stopped;
    }
    bool stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
};

}  // namespace bnhost
