#pragma once
// Measures generated folders on a few threads of its own while the walk goes
// on, once per folder, and keeps each result until the walk's steps are
// settled. The scan's callbacks are not thread-safe: every call to
// onProgress and isCancelled, from the workers and from the walking thread,
// goes through here under one lock (the workers report their entries in
// batches, so the count of progress calls stays exact).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/features/build_caches/data/FolderScanTrace.h"

namespace bn {

struct FolderScanCallbacks;

class ParallelMeasure {
public:
    ParallelMeasure(int threads, const FolderScanCallbacks& callbacks, long entryLimit);
    ~ParallelMeasure();
    ParallelMeasure(const ParallelMeasure&) = delete;
    ParallelMeasure& operator=(const ParallelMeasure&) = delete;

    // Queues the step's measurement, unless its folder is queued already.
    void submit(const FolderScanStep& step);
    // Waits for every queued measurement. Throws FolderScanCancelled.
    void finish();
    // After finish: the measurement of this step, if it was queued.
    std::optional<std::optional<GeneratedFolder>> take(const FolderScanStep& step);

    // The callbacks, for the walking thread.
    void progress(std::string_view path);
    bool cancelled();

private:
    void work();
    std::optional<GeneratedFolder> measure(const FolderScanStep& step);
    void report(std::string_view path, long entries);

    const FolderScanCallbacks& callbacks_;
    const long entryLimit_;
    std::mutex callbacksLock_;
    std::atomic<bool> stop_{false};

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<FolderScanStep> queue_;
    int busy_ = 0;
    bool closing_ = false;
    std::unordered_set<std::string> queuedPaths_;
    std::unordered_map<std::string, std::optional<GeneratedFolder>> results_;
    std::vector<std::thread> workers_;
};

}  // namespace bn
