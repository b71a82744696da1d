#pragma once
// The desktop library gateway that talks to the host over the desktop
// channel (protocol::kDesktopChannel); it also deletes permanently. Replies
// are read with the library records' own rules and arrive on the main thread.
#include <memory>

#include "app/features/file_library/domain/DesktopLibraryGateway.h"
#include "engine/BinaryMessenger.h"
#include "engine/Value.h"

namespace bn {

class HostDesktopLibraryGateway : public DesktopLibraryGateway, public PermanentDesktopLibraryGateway {
public:
    // A null messenger answers every call with an Io error.
    explicit HostDesktopLibraryGateway(std::shared_ptr<engine::BinaryMessenger> messenger);

    Future<DesktopLibrarySetup> load(const ScanPtr& current) override;
    Future<ScanPtr> scan(const std::string& session) override;
    Future<void> save(const ScanPtr& scan) override;
    Future<bool> grant(const std::string& kind, bool additional) override;
    Future<void> cancel() override;
    Future<void> begin() override;
    Future<std::string> trash(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms) override;
    Future<DesktopFileEntry> restore(const std::string& token) override;
    Future<bool> reveal(const DesktopFileEntry& entry) override;
    Future<std::string> hash(const DesktopFileEntry& entry) override;
    Future<std::vector<ContentDigest>> compare(const std::vector<EntryPtr>& entries, bool whole) override;
    Future<void> deletePermanently(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms) override;

    // Readers and writers of the other calls (exposed for tests). The
    // library replies are read by LibraryReplies.
    // The "libraryCompare" call as bytes, written straight from the entries:
    // each file's grant, path, kind and identity, and "whole".
    static engine::Bytes compareCall(const std::vector<EntryPtr>& entries, bool whole);
    static Result<std::vector<ContentDigest>> readDigests(const engine::Value& reply, std::size_t expected);
    // The arguments of "libraryTrash" and "libraryDeletePermanently".
    static engine::Value removalArguments(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms);

private:
    using RawCallback = std::function<void(Result<engine::Value>)>;
    void call(const char* method, const engine::Value& arguments, RawCallback done) const;
    // "librarySave": the whole document.
    static void saveWhole(const std::shared_ptr<engine::BinaryMessenger>& messenger, const ScanPtr& scan,
                          Promise<void> done);

    // The last walk's session and the entries read from its reply, while
    // the host holds that walk (until a comparison's groups are saved with
    // it): a scan with exactly these entries is saved with
    // "librarySaveWalk", without sending them back.
    struct HeldWalk {
        std::string session;
        std::vector<EntryPtr> entries;
    };
    std::shared_ptr<engine::BinaryMessenger> messenger_;
    std::shared_ptr<HeldWalk> held_ = std::make_shared<HeldWalk>();
};

}  // namespace bn
