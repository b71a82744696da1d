#pragma once
// Alive tokens and generation counters: how late continuations find out that
// their owner has gone or that a newer request replaced theirs.
//
//   class Loader {
//       AliveFlag alive_;        // false once the Loader is destroyed or disposed
//       Generation generation_;  // raised by every new request
//   public:
//       void load() {
//           const auto ticket = generation_.next();
//           fetch().then([this, token = alive_.token(), ticket](const Result<Data>& r) {
//               if (!token.alive() || !generation_.isCurrent(ticket))
//                   return;  // owner gone, or a newer load started: drop the result
//               apply(r);
//           });
//       }
//   };
//
// Main thread only.
#include <cstdint>
#include <memory>

namespace bn {

// The checking side: a shared view of an owner's alive flag.
class AliveToken {
public:
    AliveToken() = default;  // a token that was never alive
    explicit AliveToken(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
    bool alive() const { return flag_ && *flag_; }
    explicit operator bool() const { return alive(); }

private:
    std::shared_ptr<const bool> flag_;
};

// The owning side: alive from construction until kill() or destruction.
class AliveFlag {
public:
    AliveFlag() : flag_(std::make_shared<bool>(true)) {}
    ~AliveFlag() { *flag_ = false; }
    AliveFlag(const AliveFlag&) = delete;
    AliveFlag& operator=(const AliveFlag&) = delete;

    AliveToken token() const { return AliveToken(flag_); }
    bool alive() const { return *flag_; }
    void kill() { *flag_ = false; }

private:
    std::shared_ptr<bool> flag_;
};

// A counter of requests: only the result of the newest request may be applied.
class Generation {
public:
    std::uint64_t next() { return ++current_; }
    std::uint64_t current() const { return current_; }
    bool isCurrent(std::uint64_t ticket) const { return ticket == current_; }

private:
    std::uint64_t current_ = 0;
};

}  // namespace bn
