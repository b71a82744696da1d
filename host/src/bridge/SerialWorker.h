#pragma once
// One background thread that runs queued jobs one at a time, in order.
// After a job it watches the queue for a short while before it sleeps, so a
// caller that posts the next job as soon as it has the answer to the last
// one (one call per file) does not wait for the thread to be woken each time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace bnhost {

class SerialWorker {
public:
    SerialWorker();
    // Lets the running job finish, drops jobs not yet started, joins the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

    static constexpr std::chrono::microseconds kWatch{200};

private:
    void run();
    // Watches for a job (or the stop) for up to kWatch without the lock.
    void watchBriefly() const;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::atomic<bool> queued_{false};  // a job is queued or the worker stops
    std::thread thread_;
};

}  // namespace bnhost
