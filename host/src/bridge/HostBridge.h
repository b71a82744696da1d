#pragma once
// The host's one object that serves the app library: the "desktop", "media"
// and "system" method channels and the "scan_progress" event channel. At most
// one desktop operation runs at a time (the busy gate); long work runs on one
// worker thread and every reply and every change of `busy` happens on the
// main thread. The access store and the library's checks are used on the
// worker only, so the settings file's lock never holds up the window. Every
// method of the three method channels, its place at the gate, whether the
// access store is reloaded first, where a large call is decoded and its
// handler (DesktopRoutes) are one table in the .cpp; every error reply and
// every unknown method is logged under "brightnook.host" with its method.
#include <QObject>
#include <memory>

#include "engine/BinaryMessenger.h"
#include "engine/EventChannel.h"
#include "engine/MethodChannel.h"
#include "host/src/bridge/BridgeMethods.h"
#include "host/src/bridge/GatedWorker.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/GrantStore.h"
#include "host/src/library/LibraryStopFlag.h"
#include "protocol/Channels.h"

namespace bnhost {

class HostGrantMethods;
class HostSystemMethods;
class RecoveryNotice;
class ScanProgressStream;
class StartupRecovery;
class SystemOpener;
struct RouteContext;

class HostBridge : public QObject {
    Q_OBJECT
public:
    // Registers the four channels on `messenger`. Reads nothing yet.
    explicit HostBridge(std::shared_ptr<engine::BinaryMessenger> messenger, HostOptions options = {},
                        QObject* parent = nullptr);
    // Sets the stop flag and waits for a running worker operation to finish;
    // its reply is dropped.
    ~HostBridge() override;

    // The handler of the method channel `channel` (main thread).
    void handle(std::string_view channel, const engine::MethodCall& call, engine::MethodReply reply);

    // Main thread.
    bool busy() const;
    GrantStore& access() { return access_; }
    LibraryStopFlag& stopFlag() { return stop_; }
    ScanProgressStream& progress() { return *progress_; }
    const HostOptions& options() const { return options_; }

private:
    struct Route;
    static const Route* routeFor(std::string_view channel, const std::string& name);

    // Calls of this size or more to a route decoded on the worker are
    // decoded there.
    static constexpr std::size_t kWorkerDecodedBytes = 64 * 1024;
    // The desktop channel's messages (main thread): decodes and handles them.
    void receive(const engine::Bytes& message, engine::ReplyPtr reply);
    // Answers a large call of `route` with its method decoded on the worker.
    void receiveOnWorker(const Route& route, const engine::Bytes& message, engine::MethodReply reply);
    // Logs each error `reply` sends under "brightnook.host" with its channel and method.
    static void observeErrors(std::string_view channel, const std::string& method, engine::MethodReply& reply);

    // The worker job of a route that returns one (Works or Encodes) for these
    // arguments, reloading the access store first where the route says so;
    // empty when the route has none for them.
    GatedWorker::AnswerJob jobFor(const Route& route, const engine::Value& arguments);

    HostOptions options_;
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<ScanProgressStream> progress_;
    GrantStore access_;
    LibraryStopFlag stop_;
    std::unique_ptr<RecoveryNotice> recoveryNotice_;  // what the start-up recovery could not settle
    std::shared_ptr<SystemOpener> opener_;
    std::unique_ptr<LibraryMethods> library_;
    std::unique_ptr<FolderMethods> folders_;
    std::string mediaHome_;  // the folder whose file system "storage" reports
    std::unique_ptr<GatedWorker> worker_;
    std::unique_ptr<HostGrantMethods> grants_;
    std::unique_ptr<HostSystemMethods> system_;
    std::unique_ptr<RouteContext> context_;
    std::unique_ptr<StartupRecovery> recovery_;
    engine::MethodChannel desktopChannel_;
    engine::MethodChannel mediaChannel_;
    engine::MethodChannel systemChannel_;
    engine::EventChannel progressChannel_;
};

}  // namespace bnhost
