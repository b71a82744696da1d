/*
 * Keeps at most one armed stop point for the whole process. armRemovalPause looks the two words up
 * in the name tables, opens the report file and publishes the point through an atomic flag.
 * pauseRemoval compares the step it is given with that point; a match uses the flag up, writes the
 * report line and stops the process. Without BN_REMOVAL_PAUSES, arming just answers false.
 */
#include "host/src/folders/RemovalPause.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <optional>
#include <string_view>
#include <utility>

namespace bnhost {

#ifdef BN_REMOVAL_PAUSES

namespace {

constexpr std::array<std::pair<RemovalOp, std::string_view>, 2> kOps{{
    {RemovalOp::trash, "trash"},
    {RemovalOp::deletion, "deletion"},
}};
constexpr std::array<std::pair<RemovalStep, std::string_view>, 7> kSteps{{
    {RemovalStep::recorded, "recorded"},
    {RemovalStep::reserved, "reserved"},
    {RemovalStep::staged, "staged"},
    {RemovalStep::moved, "moved"},
    {RemovalStep::removing, "removing"},
    {RemovalStep::removed, "removed"},
    {RemovalStep::settled, "settled"},
}};

template <typename T, std::size_t N>
std::optional<T> valueOf(const std::array<std::pair<T, std::string_view>, N>& table, std::string_view name)
{
    for (const auto& [value, text] : table)
        if (text == name)
            return value;
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view nameOf(const std::array<std::pair<T, std::string_view>, N>& table, T value)
{
    for (const auto& [v, text] : table)
        if (v == value)
            return text;
    return "?";
}

// Written only while `armed` is false.
RemovalOp armedOp = RemovalOp::trash;
RemovalStep armedStep = RemovalStep::recorded;
int reportFd = -1;
std::atomic<bool> armed{false};

}  // namespace

bool armRemovalPause(const std::string& at, const std::string& reportFile)
{
    const std::size_t colon = at.find(':');
    if (colon == std::string::npos || armed.load())
        return false;
    // "trash:moved" splits at index 5 into "trash" and "moved"; a second colon would stay in the
    // step's text and match nothing.
    const std::optional<RemovalOp> op = valueOf(kOps, std::string_view(at).substr(0, colon));
    const std::optional<RemovalStep> step = valueOf(kSteps, std::string_view(at).substr(colon + 1));
    if (!op || !step)
        return false;
    const int fd = ::open(reportFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A pause that has fired leaves its descriptor open, so the next arming closes it.
    if (reportFd >= 0)
        ::close(reportFd);
    armedOp = *op;
    armedStep = *step;
    reportFd = fd;
    // Set last: a thread that sees the flag also sees the values stored above.
    armed.store(true);
    return true;
}

void pauseRemoval(RemovalOp op, RemovalStep step)
{
    // The exchange comes last, so other steps leave the pause armed and only one of several
    // matching threads goes on.
    if (!armed.load() || op != armedOp || step != armedStep || !armed.exchange(false))
        return;
    const std::string line = "paused " + std::string(nameOf(kOps, op)) + " " + std::string(nameOf(kSteps, step)) + "\n";
    // Unbuffered, so a kill during the stop cannot lose a written line.
    [[maybe_unused]] const ssize_t n = ::write(reportFd, line.data(), line.size());
    ::raise(SIGSTOP);
}

#else

bool armRemovalPause(const std::string&, const std::string&) { return false; }

#endif

}  // namespace bnhost
