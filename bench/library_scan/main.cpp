// Runs "libraryScan" on the real host bridge in this process, without a
// driver that decodes or prints the reply, and reports what the host alone
// costs: the time until the encoded reply is delivered and the peak
// resident memory (VmHWM) at that moment. The home folder must already hold
// a grant (the benchmark script makes one through brightnook-hostctl).
//
//   bench-library-scan HOME
// Prints one JSON line: seconds, replyBytes, baselineKiB (before the scan),
// peakKiB (when the reply is out).
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/BinaryMessenger.h"
#include "engine/MethodCall.h"
#include "host/src/bridge/HostBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/storage/HostPaths.h"
#include "protocol/Channels.h"
#include "protocol/DesktopMethods.h"

namespace {

// A field of /proc/self/status in KiB ("VmHWM", "VmRSS"), 0 when absent.
long statusKiB(const std::string& field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s HOME\n", argv[0]);
        return 2;
    }
    const std::string home = bnhost::resolvedPath(argv[1]);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    QCoreApplication app(argc, argv);

    auto messenger = engine::createMessenger();
    bnhost::HostOptions options;
    options.home = home;
    bnhost::HostBridge bridge(messenger, options);

    const long baseline = statusKiB("VmRSS");
    const auto started = std::chrono::steady_clock::now();
    engine::Bytes reply;
    long peak = 0;
    double seconds = 0;
    bool done = false;
    const engine::MethodCall call{protocol::desktop_method::libraryScan,
                                  engine::Value(engine::Map{{"session", "bench"}})};
    messenger->send(protocol::kDesktopChannel, engine::encodeMethodCall(call), [&](const engine::Bytes& bytes) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        peak = statusKiB("VmHWM");
        reply = bytes;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    // The reply is not decoded: that is the app's work, not the host's.
    if (reply.empty() || reply.front() != 0) {
        std::fprintf(stderr, "libraryScan did not succeed: %s\n",
                     reply.empty() ? "not implemented" : engine::decodeEnvelope(reply).error().message.c_str());
        return 1;
    }
    std::printf("{\"seconds\": %.3f, \"replyBytes\": %zu, \"baselineKiB\": %ld, \"peakKiB\": %ld}\n", seconds,
                reply.size(), baseline, peak);
    return 0;
}
