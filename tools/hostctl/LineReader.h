#pragma once
// Reads the driver's input one line at a time on a thread of its own, so a
// script can answer what it read (a token from a reply, say) and a stream
// that never ends cannot outlast the deadline.
#include <chrono>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace hostctl {

class LineReader {
public:
    enum class Outcome { line, end, timedOut };

    // Reads `in`, which must outlive the reader (standard input does).
    explicit LineReader(std::istream& in);
    // Reads and owns `in`.
    explicit LineReader(std::unique_ptr<std::istream> in);
    // Leaves a read that is still waiting to the end of the process.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Waits, without running the event loop, for the next line (into
    // `line`), the end of input, or `deadline`.
    Outcome next(std::string& line, std::chrono::steady_clock::time_point deadline);

private:
    struct Shared;
    static void readAll(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace hostctl
