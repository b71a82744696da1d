#include "host/src/bridge/SerialWorker.h"

namespace bnhost {

namespace {

void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

}  // namespace

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
        queued_.store(true, std::memory_order_release);
    }
    wake_.notify_all();
    thread_.join();
    // `dropped` is destroyed here, on the owner's thread.
}

void SerialWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
        queued_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
}

void SerialWorker::watchBriefly() const
{
    const auto until = std::chrono::steady_clock::now() + kWatch;
    do {
        for (int i = 0; i < 64; ++i) {
            if (queued_.load(std::memory_order_acquire))
                return;
            relax();
        }
    } while (std::chrono::steady_clock::now() < until);
}

void SerialWorker::run()
{
    for (;;) {
        std::function<void()> job;
        watchBriefly();
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_.store(!jobs_.empty(), std::memory_order_relaxed);
        }
        job();
    }
}

}  // namespace bnhost
