#pragma once
// Runs one hostctl session: feeds the input lines to a real HostBridge on
// the engine's messenger and prints every reply, event, panel and opening.
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JsonValues.h"
#include "LineReader.h"
#include "engine/BinaryMessenger.h"
#include "engine/EventChannel.h"
#include "host/src/bridge/HostBridge.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/ScriptedFolderPicker.h"
#include "host/src/system/SystemOpener.h"

namespace hostctl {

struct Settings {
    bnhost::HostOptions options;
    bool timing = false;
    // Every wait gives up once this moment has passed (--timeout, counted
    // from the start of the process).
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
};

class Driver {
public:
    enum Status { ok = 0, badInput = 2, timedOut = 3 };

    explicit Driver(Settings settings);
    ~Driver();
    // Handles each input line as it comes; at the end of input waits for
    // every outstanding reply.
    Status run(LineReader& input);

private:
    Status handleLine(const std::string& line, std::size_t number);
    Status send(const Json& request, std::size_t number);
    // The "listen" and "cancelListen" ops: scan progress events printed as they come.
    Status listen();
    Status cancelListen();
    // Runs the event loop until `done` holds (true) or the deadline passes
    // (false). Sleeps between events instead of spinning.
    bool waitFor(const std::function<bool()>& done);
    void print(const Json& line);
    void settle();

    Settings settings_;
    QElapsedTimer clock_;
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<bnhost::ScriptedFolderPicker> picker_;
    std::shared_ptr<bnhost::RecordingSystemOpener> opener_;
    std::unique_ptr<bnhost::HostBridge> bridge_;
    std::unique_ptr<engine::EventSubscription> subscription_;
    std::map<std::string, bool> pending_;  // request id (as JSON text) -> outstanding
    std::size_t outstanding_ = 0;
};

}  // namespace hostctl
