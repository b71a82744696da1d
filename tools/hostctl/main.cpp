// brightnook-hostctl: drives the real host bridge from JSON lines.
#include <sys/stat.h>

#include <QApplication>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "Driver.h"
#include "Watchdog.h"
#include "host/src/instance/TerminationSignals.h"
#include "host/src/storage/HostPaths.h"

namespace {

int usage(const std::string& why)
{
    std::cerr << "brightnook-hostctl: " << why << "\n"
              << "usage: brightnook-hostctl --home DIR [--clock-offset-days N] [--own-bundle PATH] "
                 "[--running PATH]... [--script FILE] [--timing] [--timeout SECONDS]\n";
    return 2;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    double timeoutSeconds = 600;
    hostctl::Settings settings;
    std::string home;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string value;
        if (arg == "--home") {
            if (!next(home))
                return usage("--home needs a folder");
        } else if (arg == "--clock-offset-days") {
            if (!next(value))
                return usage("--clock-offset-days needs a number");
            try {
                settings.options.clockOffsetDays = std::stoi(value);
            } catch (const std::exception&) {
                return usage("--clock-offset-days needs a number");
            }
        } else if (arg == "--own-bundle") {
            if (!next(value))
                return usage("--own-bundle needs a path");
            settings.options.programFolder = value;
        } else if (arg == "--running") {
            if (!next(value))
                return usage("--running needs a path");
            settings.options.runningApps.push_back(value);
        } else if (arg == "--script") {
            if (!next(script))
                return usage("--script needs a file");
        } else if (arg == "--timing") {
            settings.timing = true;
        } else if (arg == "--timeout") {
            if (!next(value))
                return usage("--timeout needs seconds");
            try {
                timeoutSeconds = std::stod(value);
            } catch (const std::exception&) {
                return usage("--timeout needs seconds");
            }
            // Also keeps the deadline within the clock's range.
            if (!std::isfinite(timeoutSeconds) || timeoutSeconds < 0 || timeoutSeconds > 1e7)
                return usage("--timeout needs seconds");
        } else {
            return usage("unknown option " + arg);
        }
    }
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
    const std::string prefix = home == "/" ? std::string() : home;
    ::setenv("XDG_DATA_HOME", (prefix + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (prefix + "/.config").c_str(), 1);
    settings.options.home = home;
    // Like the host: a termination signal lets the removal in progress finish.
    bnhost::endAfterRemovals();

    std::unique_ptr<hostctl::LineReader> input;
    if (script.empty()) {
        input = std::make_unique<hostctl::LineReader>(std::cin);
    } else {
        auto file = std::make_unique<std::ifstream>(script);
        if (!*file)
            return usage("cannot read " + script);
        input = std::make_unique<hostctl::LineReader>(std::move(file));
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    hostctl::Driver driver(std::move(settings));
    const hostctl::Driver::Status status = driver.run(*input);
    if (status == hostctl::Driver::timedOut) {
        // Leave at once: an orderly shutdown would wait for whatever the
        // bridge's worker is still doing.
        std::cout.flush();
        std::cerr << "brightnook-hostctl: timed out\n" << std::flush;
        std::_Exit(hostctl::Driver::timedOut);
    }
    return status;
}
