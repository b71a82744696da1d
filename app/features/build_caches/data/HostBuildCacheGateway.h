#pragma once
// The desktop gateway that talks to the host over the desktop channel
// (protocol::kDesktopChannel). Replies arrive on the main thread; removal
// checks (re-measuring the folder) and writing the saved scan's document run
// on a thread-pool thread first and never block the UI.
#include <QThreadPool>
#include <memory>

#include "app/features/build_caches/data/FolderScanner.h"
#include "app/features/build_caches/domain/BuildCacheGateway.h"
#include "engine/BinaryMessenger.h"
#include "engine/Value.h"

namespace bn {

class HostBuildCacheGateway : public BuildCacheGateway, public PermanentBuildCacheGateway {
public:
    // A null messenger answers every call with an Io error. `pool` defaults
    // to the global pool.
    explicit HostBuildCacheGateway(std::shared_ptr<engine::BinaryMessenger> messenger,
                                   std::shared_ptr<const FolderScanner> scanner = std::make_shared<FolderScanner>(),
                                   QThreadPool* pool = nullptr);

    Future<DesktopSetup> load() override;
    Future<std::optional<QString>> settingsNotice() override;
    Future<std::optional<FolderGrant>> grant(bool developer) override;
    Future<void> forget(const std::string& id) override;
    Future<void> saveScan(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt) override;
    Future<RemovalResult<std::string>> trash(const GeneratedFolder& folder) override;
    Future<void> restore(const std::string& token) override;
    Future<RemovalResult<void>> deletePermanently(const GeneratedFolder& folder) override;

    // Reads a "load" reply (exposed for tests).
    static Result<DesktopSetup> readSetup(const engine::Value& reply);
    // Reads a "settingsNotice" reply: null is none, a text the notice.
    static Result<std::optional<QString>> readSettingsNotice(const Result<engine::Value>& reply);

private:
    using RawCallback = std::function<void(Result<engine::Value>)>;
    void call(const std::string& method, const engine::Value& arguments, RawCallback done) const;
    // Runs bindForRemoval off the UI thread, then (on the UI thread) either
    // reports the refusal or sends the request bound to the measured identity.
    void checkThenSend(const GeneratedFolder& folder, const std::string& method,
                       std::function<void(std::optional<FolderRemovalRefusal>, Result<engine::Value>)> done) const;

    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<const FolderScanner> scanner_;
    QThreadPool* pool_;
};

}  // namespace bn
