/*
 * Runs a fixed set of worker threads that take steps from a queue, measure each folder and store
 * the outcome under the step's key. The walking thread submits steps, calls finish to wait until
 * the queue is empty and no worker is busy, then takes the results one by one. One lock guards the
 * queue and results, another the scan's callbacks. An atomic stop flag, once set, stays set and
 * ends the running measurements.
 */
#include "app/features/build_caches/data/ParallelMeasure.h"

#include "app/features/build_caches/data/FolderMeasure.h"
#include "app/features/build_caches/data/FolderScanner.h"

namespace bn {

namespace {
constexpr long kReportBatch = 64;  // entries a worker reports at once
}

ParallelMeasure::ParallelMeasure(int threads, const FolderScanCallbacks& callbacks, long entryLimit)
    : callbacks_(callbacks),
      entryLimit_(entryLimit)
{
    // At least one worker starts even for zero or a negative count, as finish() would otherwise
    // wait forever. Workers run at once, which is sound because workers_ is the last member and
    // the others are already built.
    for (int i = 0; i < std::max(1, threads); ++i)
        workers_.emplace_back([this] { work(); });
}

ParallelMeasure::~ParallelMeasure()
{
    stop_ = true;
    {
        // Set under the lock so that a worker about to wait can't miss the change and sleep
        // through the wake-up. Steps still queued are abandoned.
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_)
        worker.join();
}

void ParallelMeasure::submit(const FolderScanStep& step)
{
    {
        std::lock_guard guard(lock_);
        if (!queuedPaths_.insert(step.path).second)
            return;  // the walk settles repeats with the first result, or measures them itself
        queue_.push_back(step);
    }
    wake_.notify_one();
}

void ParallelMeasure::finish()
{
    std::unique_lock guard(lock_);
    idle_.wait(guard, [this] { return (queue_.empty() && busy_ == 0) || stop_; });
    if (stop_)
        throw FolderScanCancelled();
}

// The outer optional is empty when no result is stored under this key; the inner one is empty when
// the step was processed but gave no folder. Taking removes the result, so a second take finds
// nothing.
std::optional<std::optional<GeneratedFolder>> ParallelMeasure::take(const FolderScanStep& step)
{
    std::lock_guard guard(lock_);
    auto found = results_.find(step.key());
    if (found == results_.end())
        return std::nullopt;
    auto result = std::move(found->second);
    results_.erase(found);
    return result;
}

void ParallelMeasure::progress(std::string_view path)
{
    if (!callbacks_.onProgress)
        return;
    std::lock_guard guard(callbacksLock_);
    callbacks_.onProgress(path);
}

bool ParallelMeasure::cancelled()
{
    if (stop_)
        return true;
    std::lock_guard guard(callbacksLock_);
    if (callbacks_.isCancelled && callbacks_.isCancelled())
        stop_ = true;
    return stop_;
}

void ParallelMeasure::report(std::string_view path, long entries)
{
    std::lock_guard guard(callbacksLock_);
    if (callbacks_.onProgress) {
        for (long i = 0; i < entries; ++i)
            callbacks_.onProgress(path);
    }
    if (callbacks_.isCancelled && callbacks_.isCancelled())
        stop_ = true;
}

std::optional<GeneratedFolder> ParallelMeasure::measure(const FolderScanStep& step)
{
    long unreported = 0;
    const FolderCheck check = [this] {
        if (stop_.load(std::memory_order_relaxed))
            throw FolderScanCancelled();
    };
    const FolderActivity activity = [&](std::string_view path) {
        // With 150 activity calls, two full batches of 64 are reported here and the remaining 22
        // after the measurement ends.
        if (++unreported == kReportBatch) {
            report(path, unreported);
            unreported = 0;
        }
    };
    std::optional<GeneratedFolder> measured;
    try {
        measured =
            measureFolder(step.root, step.path, step.project, std::string(step.kind), check, activity, entryLimit_);
    } catch (const FolderScanCancelled&) {
        // A cancellation stops all workers, whereas any other standard exception costs only this
        // folder its result.
        stop_ = true;
    } catch (const std::exception&) {
    }
    if (unreported > 0)
        report(step.path, unreported);
    return measured;
}

void ParallelMeasure::work()
{
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [this] { return closing_ || !queue_.empty(); });
        if (closing_)
            return;
        FolderScanStep step = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        guard.unlock();
        std::optional<GeneratedFolder> measured;
        // After a stop the remaining steps are drained without measuring and stored as empty;
        // finish() throws in that case.
        if (!stop_)
            measured = measure(step);
        guard.lock();
        results_.insert_or_assign(step.key(), std::move(measured));
        --busy_;
        if ((queue_.empty() && busy_ == 0) || stop_)
            idle_.notify_all();
    }
}

}  // namespace bn
