// brightnook-hostctl: drives the real host bridge from JSON lines.
#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Driver.h"
#include "Watchdog.h"
#include "host/src/instance/TerminationSignals.h"
#include "host/src/storage/HostPaths.h"

namespace {

// Returns the status instead of exiting, so main can return it and unwind its locals, among them
// the watchdog once it is running.
int usage(const std::string& why)
{
    std::cerr << "brightnook-hostctl: " << why << "\n"
              << "usage: brightnook-hostctl --home DIR [--clock-offset-days N] [--program-folder PATH] "
                 "[--running PATH]... [--script FILE] [--timing] [--timeout SECONDS]\n";
    return 2;
}

bool isFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder passes; a path that does not exist fails
    // the first test.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What the command line asks for.
struct Arguments {
    // main unpacks this struct by position into names of its own, so a new or moved field has to
    // be matched there.
    hostctl::Settings settings;
    std::string home;
    std::string script;
    double timeoutSeconds = 600;
};

// A number option's value; nullopt when it is none.
template <typename Read>
std::optional<double> numberOf(const std::string& text, Read read)
{
    // std::stoi and std::stod throw on text without a leading number and on values out of range;
    // both cases become nullopt. An int result widens to double without loss, so the caller can
    // cast it back.
    try {
        return read(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The arguments, or the sentence that says what is wrong with them.
std::variant<Arguments, std::string> parseArguments(int argc, char** argv)
{
    Arguments parsed;
    hostctl::Settings& settings = parsed.settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the value and moves i onto it, so the loop does not read
        // it again as an option. At the end of the command line it leaves i and out alone.
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--home") {
            if (!next(parsed.home))
                return "--home needs a folder";
        } else if (arg == "--clock-offset-days") {
            const auto days =
                next(value) ? numberOf(value, [](const std::string& t) { return std::stoi(t); }) : std::nullopt;
            if (!days)
                return "--clock-offset-days needs a number";
            settings.options.clockOffsetDays = static_cast<int>(*days);
        } else if (arg == "--program-folder") {
            if (!next(value))
                return "--program-folder needs a path";
            settings.options.programFolder = value;
        } else if (arg == "--running") {
            if (!next(value))
                return "--running needs a path";
            settings.options.runningApps.push_back(value);
        } else if (arg == "--script") {
            if (!next(parsed.script))
                return "--script needs a file";
        } else if (arg == "--timing") {
            settings.timing = true;
        } else if (arg == "--timeout") {
            // std::stod accepts "nan" and "inf"; NaN would pass both range comparisons below,
            // which is why isfinite is tested too. Zero is allowed and puts the deadline at the
            // start time.
            const auto seconds =
                next(value) ? numberOf(value, [](const std::string& t) { return std::stod(t); }) : std::nullopt;
            // Also keeps the deadline within the clock's range.
            if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 1e7)
                return "--timeout needs seconds";
            parsed.timeoutSeconds = *seconds;
        } else {
            return "unknown option " + arg;
        }
    }
    return parsed;
}

}  // namespace

int main(int argc, char** argv)
{
    // Taken before anything else, so the timeout also counts parsing and setup.
    const auto started = std::chrono::steady_clock::now();
    auto arguments = parseArguments(argc, argv);
    if (const std::string* wrong = std::get_if<std::string>(&arguments))
        return usage(*wrong);
    auto& [settings, home, script, timeoutSeconds] = std::get<Arguments>(arguments);
    settings.deadline = started
                        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeoutSeconds));
    // From here on nothing may outlast the deadline: not reading standard
    // input, not starting Qt, not the bridge's worker, not tearing down.
    const hostctl::Watchdog watchdog(settings.deadline, hostctl::Driver::timedOut);

    if (home.empty())
        return usage("--home is required");
    if (!isFolder(home))
        return usage("--home " + home + " is not a folder");
    home = bnhost::resolvedPath(home);
    // A home of "/" becomes an empty prefix, giving "/.local/share" rather than "//.local/share".
    const std::string prefix = home == "/" ? std::string() : home;
    ::setenv("XDG_DATA_HOME", (prefix + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (prefix + "/.config").c_str(), 1);
    settings.options.home = home;
    // Like the host: a termination signal lets the removal in progress finish.
    bnhost::endAfterRemovals();

    // Declared before the driver, so it is destroyed after the driver that was given it to read
    // from.
    std::unique_ptr<hostctl::LineReader> input;
    if (script.empty()) {
        input = std::make_unique<hostctl::LineReader>(std::cin);
    } else {
        auto file = std::make_unique<std::ifstream>(script);
        if (!*file)
            return usage("cannot read " + script);
        input = std::make_unique<hostctl::LineReader>(std::move(file));
    }

    // Qt picks its platform plugin while QApplication is constructed, so this has to come first;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    hostctl::Driver driver(std::move(settings));
    const hostctl::Driver::Status status = driver.run(*input);
    if (status == hostctl::Driver::timedOut) {
        // Leave at once: an orderly shutdown would wait for whatever the
        // bridge's worker is still doing.
        std::cout.flush();
        std::cerr << "brightnook-hostctl: timed out\n" << std::flush;
        // _Exit runs no destructors and does not flush the C++ streams, hence the explicit flushes
        // above. The watchdog ends the process with the same status.
        std::_Exit(hostctl::Driver::timedOut);
    }
    return status;
}
