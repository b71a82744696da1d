#pragma once
// The host's one object that serves the app library: the "desktop", "media"
// and "system" method channels and the "scan_progress" event channel. At most
// one desktop operation runs at a time (the busy gate); long work runs on one
// worker thread and every reply and every change of `busy` happens on the
// main thread.
#include <QObject>
#include <memory>

#include "engine/BinaryMessenger.h"
#include "engine/EventChannel.h"
#include "engine/MethodChannel.h"
#include "host/src/bridge/BridgeMethods.h"
#include "host/src/grants/DesktopAccessStore.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/library/LibraryStopFlag.h"

namespace bnhost {

class FolderPicker;
class ScanProgressStream;
class SerialWorker;
class SystemOpener;

inline constexpr const char* kDesktopChannel = "app.brightnook/desktop";
inline constexpr const char* kMediaChannel = "app.brightnook/media";
inline constexpr const char* kSystemChannel = "app.brightnook/system";
inline constexpr const char* kProgressChannel = "app.brightnook/scan_progress";

class DesktopBridge : public QObject {
    Q_OBJECT
public:
    // Registers the four channels on `messenger`. Reads nothing yet.
    explicit DesktopBridge(std::shared_ptr<engine::BinaryMessenger> messenger, HostOptions options = {},
                           QObject* parent = nullptr);
    // Sets the stop flag and waits for a running worker operation to finish;
    // its reply is dropped.
    ~DesktopBridge() override;

    // The desktop channel's handler (main thread).
    void handle(const engine::MethodCall& call, engine::MethodReply reply);

    // Main thread.
    bool busy() const { return busy_; }
    DesktopAccessStore& access() { return access_; }
    LibraryStopFlag& stopFlag() { return stop_; }
    ScanProgressStream& progress() { return *progress_; }
    const HostOptions& options() const { return options_; }

private:
    void background(engine::MethodReply reply, Job action);
    void runOrNotImplemented(engine::MethodReply reply, std::optional<Job> job, bool reloadFirst = false);
    void load(engine::MethodReply reply);
    void grantAccess(const engine::Value& arguments, engine::MethodReply reply);
    void openSystemTool(const engine::MethodCall& call, engine::MethodReply reply);

    HostOptions options_;
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<ScanProgressStream> progress_;
    DesktopAccessStore access_;
    LibraryStopFlag stop_;
    std::shared_ptr<SystemOpener> opener_;
    std::shared_ptr<FolderPicker> picker_;
    std::unique_ptr<LibraryMethods> library_;
    std::unique_ptr<FolderMethods> folders_;
    bool busy_ = false;
    std::unique_ptr<SerialWorker> worker_;
    engine::MethodChannel desktop_;
    engine::MethodChannel media_;
    engine::MethodChannel system_;
    engine::EventChannel progressChannel_;
};

}  // namespace bnhost
