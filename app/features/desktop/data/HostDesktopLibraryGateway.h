#pragma once
// The desktop library gateway that talks to the host over the desktop
// channel (protocol::kDesktopChannel); it also deletes permanently. Replies
// are read with the library records' own rules and arrive on the main thread.
#include <memory>

#include "app/features/desktop/domain/DesktopLibraryGateway.h"
#include "engine/BinaryMessenger.h"
#include "engine/Value.h"

namespace bn {

class HostDesktopLibraryGateway : public DesktopLibraryGateway, public PermanentDesktopLibraryGateway {
public:
    // A null messenger answers every call with an Io error.
    explicit HostDesktopLibraryGateway(std::shared_ptr<engine::BinaryMessenger> messenger);

    void load(const ScanPtr& current, DesktopCallback<Result<DesktopLibrarySetup>> done) override;
    void scan(const std::string& session, DesktopCallback<Result<ScanPtr>> done) override;
    void save(const ScanPtr& scan, DesktopCallback<Result<void>> done) override;
    void grant(const std::string& kind, bool additional, DesktopCallback<Result<bool>> done) override;
    void cancel(DesktopCallback<Result<void>> done) override;
    void begin(DesktopCallback<Result<void>> done) override;
    void trash(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms,
               DesktopCallback<Result<std::string>> done) override;
    void restore(const std::string& token, DesktopCallback<Result<DesktopFileEntry>> done) override;
    void reveal(const DesktopFileEntry& entry, DesktopCallback<Result<bool>> done) override;
    void hash(const DesktopFileEntry& entry, DesktopCallback<Result<std::string>> done) override;
    void compare(const std::vector<EntryPtr>& entries, bool whole,
                 DesktopCallback<Result<std::vector<ContentDigest>>> done) override;
    void deletePermanently(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms,
                           DesktopCallback<Result<void>> done) override;

    // Readers of the replies (exposed for tests).
    static Result<DesktopLibrarySetup> readSetup(const engine::Value& reply);
    static Result<ScanPtr> readScan(const engine::Value& reply);
    // The arguments of "libraryTrash" and "libraryDeletePermanently".
    static engine::Value compareArguments(const std::vector<EntryPtr>& entries, bool whole);
    static Result<std::vector<ContentDigest>> readDigests(const engine::Value& reply, std::size_t expected);
    static engine::Value removalArguments(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms);

private:
    using RawCallback = std::function<void(Result<engine::Value>)>;
    void call(const char* method, const engine::Value& arguments, RawCallback done) const;

    std::shared_ptr<engine::BinaryMessenger> messenger_;
};

}  // namespace bn
