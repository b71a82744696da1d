/*
 * Hands out input lines through a queue that a detached thread fills. Each constructor starts
 * readAll, which appends lines and finally sets the end flag, while next takes lines from the
 * front or gives up at the deadline. The queue and the flag are touched only under the mutex, and
 * both sides share ownership of them.
 */
#include "LineReader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace hostctl {

// Shared with the reading thread, which may outlive the reader.
struct LineReader::Shared {
    std::unique_ptr<std::istream> owned;
    std::istream* in = nullptr;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::string> lines;
    bool ended = false;
};

LineReader::LineReader(std::istream& in) : shared_(std::make_shared<Shared>())
{
    shared_->in = &in;
    // The thread holds its own shared_ptr, so the queue, mutex and stream pointer stay valid if
    // the reader is destroyed during a blocked read.
    std::thread([shared = shared_] { readAll(shared); }).detach();
}

LineReader::LineReader(std::unique_ptr<std::istream> in) : shared_(std::make_shared<Shared>())
{
    shared_->owned = std::move(in);
    shared_->in = shared_->owned.get();
    std::thread([shared = shared_] { readAll(shared); }).detach();
}

LineReader::~LineReader() = default;

LineReader::Outcome LineReader::next(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(shared_->mutex);
    if (!shared_->ready.wait_until(lock, deadline, [this] { return !shared_->lines.empty() || shared_->ended; }))
        return Outcome::timedOut;
    // Reached with an empty queue only after the input ended, so lines queued before the end are
    // still delivered first.
    if (shared_->lines.empty())
        return Outcome::end;
    line = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    return Outcome::line;
}

void LineReader::readAll(const std::shared_ptr<Shared>& shared)
{
    for (std::string line; std::getline(*shared->in, line);) {
        {
            std::lock_guard lock(shared->mutex);
            shared->lines.push_back(std::move(line));
        }
        shared->ready.notify_all();
        line.clear();
    }
    {
        std::lock_guard lock(shared->mutex);
        shared->ended = true;
    }
    shared->ready.notify_all();
}

}  // namespace hostctl
