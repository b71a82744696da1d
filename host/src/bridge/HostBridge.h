#pragma once
// The host's one object that serves the app library: the "desktop", "media"
// and "system" method channels and the "scan_progress" event channel. At most
// one desktop operation runs at a time (the busy gate); long work runs on one
// worker thread and every reply and every change of `busy` happens on the
// main thread. The access store and the library's checks are used on the
// worker only, so the settings file's lock never holds up the window. Every
// method of the three method channels, its place at the gate and whether the
// access store is reloaded first are one table in the .cpp; every error reply
// is logged under "brightnook.host" with its method.
#include <QObject>
#include <memory>
#include <variant>

#include "engine/BinaryMessenger.h"
#include "engine/EventChannel.h"
#include "engine/MethodChannel.h"
#include "host/src/bridge/BridgeMethods.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/grants/GrantStore.h"
#include "host/src/library/LibraryStopFlag.h"
#include "protocol/Channels.h"

namespace bnhost {

class FolderPicker;
class RecoveryNotice;
class ScanProgressStream;
class SerialWorker;
class StartupRecovery;
class SystemOpener;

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
    bool busy() const { return busy_; }
    GrantStore& access() { return access_; }
    LibraryStopFlag& stopFlag() { return stop_; }
    ScanProgressStream& progress() { return *progress_; }
    const HostOptions& options() const { return options_; }

private:
    struct Route;
    static const Route* routeFor(std::string_view channel, const std::string& name);

    // Calls of this size or more that carry library entries ("librarySave",
    // "libraryLoad" with the current scan, a batch of "libraryCompare") are
    // decoded on the worker.
    static constexpr std::size_t kWorkerDecodedBytes = 64 * 1024;
    // The desktop channel's messages (main thread): decodes and handles them.
    void receive(const engine::Bytes& message, engine::ReplyPtr reply);
    // Logs each error `reply` sends under "brightnook.host" with its channel and method.
    static void observeErrors(std::string_view channel, const std::string& method, engine::MethodReply& reply);

    // What a job answers: the reply value, or that value already encoded.
    struct Encoded {
        engine::Bytes bytes;
    };
    using Answer = std::variant<engine::Value, Encoded>;
    using AnswerJob = std::function<Answer()>;
    void background(engine::MethodReply reply, AnswerJob action);
    void runOrNotImplemented(engine::MethodReply reply, AnswerJob job, bool reloadFirst);
    // The worker job of a route that returns one (Works or Encodes) for these
    // arguments; empty when the route has none for them.
    AnswerJob jobFor(const Route& route, const engine::Value& arguments);

    // The desktop methods. Those that take the reply answer it themselves;
    // the others return the job for the worker (nullopt: not implemented).
    void answerProgressAvailable(const engine::Value& arguments, engine::MethodReply reply);
    void cancelLibrary(const engine::Value& arguments, engine::MethodReply reply);
    void beginLibrary(const engine::Value& arguments, engine::MethodReply reply);
    void revealInLibrary(const engine::Value& arguments, engine::MethodReply reply);
    void grantAccess(const engine::Value& arguments, engine::MethodReply reply);
    std::optional<EncodedJob> loadLibrary(const engine::Value& arguments);
    std::optional<EncodedJob> scanLibrary(const engine::Value& arguments);
    std::optional<Job> hashInLibrary(const engine::Value& arguments);
    std::optional<EncodedJob> compareInLibrary(const engine::Value& arguments);
    std::optional<Job> saveLibrary(const engine::Value& arguments);
    std::optional<Job> saveLibraryWalk(const engine::Value& arguments);
    std::optional<Job> trashInLibrary(const engine::Value& arguments);
    std::optional<Job> deleteInLibrary(const engine::Value& arguments);
    std::optional<Job> restoreInLibrary(const engine::Value& arguments);
    std::optional<Job> load(const engine::Value& arguments);
    std::optional<Job> forgetAccess(const engine::Value& arguments);
    std::optional<Job> settingsNotice(const engine::Value& arguments);
    std::optional<Job> saveScan(const engine::Value& arguments);
    std::optional<Job> trashFolder(const engine::Value& arguments);
    std::optional<Job> deleteFolder(const engine::Value& arguments);
    std::optional<Job> restoreFolder(const engine::Value& arguments);

    void openFolderPanel(const std::string& kind, engine::MethodReply reply);
    // Runs `work` on the worker, then `then` on the main thread. With `gate`
    // busy is set meanwhile and cleared before `then` runs; without it busy
    // is left alone.
    void onWorker(std::function<void()> work, std::function<void()> then, bool gate = true);

    // The media channel's methods (never at the gate).
    void answerStorage(const engine::Value& arguments, engine::MethodReply reply);
    void answerLocalStatePath(const engine::Value& arguments, engine::MethodReply reply);
    // The system channel's "open" (never at the gate).
    void openSystemTool(const engine::Value& arguments, engine::MethodReply reply);
    void openSystemTarget(const std::string& tool, engine::MethodReply reply);

    HostOptions options_;
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<ScanProgressStream> progress_;
    GrantStore access_;
    LibraryStopFlag stop_;
    std::unique_ptr<RecoveryNotice> recoveryNotice_;  // what the start-up recovery could not settle
    std::shared_ptr<SystemOpener> opener_;
    std::shared_ptr<FolderPicker> picker_;
    std::unique_ptr<LibraryMethods> library_;
    std::unique_ptr<FolderMethods> folders_;
    std::string mediaHome_;  // the folder whose file system "storage" reports
    bool busy_ = false;
    std::unique_ptr<SerialWorker> worker_;
    std::unique_ptr<StartupRecovery> recovery_;
    engine::MethodChannel desktop_;
    engine::MethodChannel media_;
    engine::MethodChannel system_;
    engine::EventChannel progressChannel_;
};

}  // namespace bnhost
