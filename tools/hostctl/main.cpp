// brightnook-hostctl: drives the real host bridge from JSON lines.
#include <sys/stat.h>

#include <QApplication>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "host/src/HostPaths.h"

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
            settings.options.ownBundle = value;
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
                settings.timeoutSeconds = std::stod(value);
            } catch (const std::exception&) {
                return usage("--timeout needs seconds");
            }
        } else {
            return usage("unknown option " + arg);
        }
    }
    if (home.empty())
        return usage("--home is required");
    if (!isFolder(home))
        return usage("--home " + home + " is not a folder");
    home = bnhost::resolvedPath(home);
    const std::string prefix = home == "/" ? std::string() : home;
    ::setenv("XDG_DATA_HOME", (prefix + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (prefix + "/.config").c_str(), 1);
    settings.options.home = home;

    std::vector<std::string> lines;
    {
        std::ifstream file;
        if (!script.empty()) {
            file.open(script);
            if (!file)
                return usage("cannot read " + script);
        }
        std::istream& in = script.empty() ? std::cin : file;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    hostctl::Driver driver(std::move(settings));
    return driver.run(lines);
}
