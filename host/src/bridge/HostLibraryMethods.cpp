/*
 * Turns library requests into jobs that share one scanner with its hasher, comparer, index and
 * removals. A method call does no file work: it packs its arguments into a closure, and the work
 * happens when the returned job runs. The jobs capture `this` and use the shared members without a
 * lock, so they must run one at a time and while this object lives. Apart from scan and restore,
 * each job itself calls beginOperation() before it uses the scanner or its helpers.
 */
#include "host/src/bridge/HostLibraryMethods.h"

#include "base/UserFolders.h"
#include "host/src/bridge/HostOptions.h"
#include "host/src/bridge/RecoveryNotice.h"
#include "host/src/grants/GrantStore.h"
#include "host/src/library/ContentCompare.h"
#include "host/src/library/ContentHash.h"
#include "host/src/library/LibraryIndex.h"
#include "host/src/library/LibraryRemovals.h"
#include "host/src/library/LibraryScanner.h"
#include "host/src/library/LibraryWalk.h"
#include "host/src/storage/HostPaths.h"
#include "host/src/system/SystemOpener.h"

namespace bnhost {

namespace {

using namespace library;

ScannerSettings settingsFor(const HostOptions& options)
{
    ScannerSettings settings;
    // Holds a reference to the options, so they must outlive the scanner. The clock is read at
    // each call and includes the day offset: an offset of 1 adds 86,400,000 ms to the result.
    settings.nowMs = [&options] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(options.now().time_since_epoch()).count();
    };
    // A given program folder replaces the lookup of the host's own files; the two are not
    // combined.
    settings.ownPrograms =
        options.programFolder ? std::vector<std::string>{*options.programFolder} : hostProgramFiles();
    settings.running = runningFromProc(options.runningApps);
    return settings;
}

class HostLibraryMethods : public LibraryMethods {
public:
    explicit HostLibraryMethods(const BridgeServices& services)
        : access_(services.access),
          opener_(services.opener),
          recovery_(services.recovery),
          scanner_(services.access, services.stop, settingsFor(services.options)),
          hasher_(scanner_),
          comparer_(scanner_),
          index_(scanner_, bn::fs::dataHome()),
          removals_(scanner_, hasher_)
    {}

    std::optional<EncodedJob> load(std::optional<LibraryDocument> current) override
    {
        return EncodedJob([this, current = std::move(current)] {
            scanner_.beginOperation();
            index_.forgetWalk();
            // The locations and the recovery text are read when the job runs, not when the request
            // arrives, so the answer reflects changes made in between.
            return index_.loadEncoded(current, access_.locations(), recovery_.text());
        });
    }
    std::optional<EncodedJob> scan(std::string session, ProgressSend progress) override
    {
        return EncodedJob([this, session = std::move(session), progress = std::move(progress)] {
            protocol::LibraryScanRows walk = scanLibrary(scanner_, session, progress);
            // Encode before hold(): the move on the next line gives the rows to the index, and
            // they cannot be relied on afterwards.
            engine::Bytes encoded = walk.encode();
            index_.hold(session, std::move(walk));
            return encoded;
        });
    }
    std::optional<Job> hash(protocol::SentLibraryEntry entry) override
    {
        return Job([this, entry = std::move(entry)] {
            scanner_.beginOperation();
            return engine::Value(hasher_.hash(entry));
        });
    }
    std::optional<Job> compare(protocol::LibraryCompareRequest request) override
    {
        return Job([this, request = std::move(request)] {
            scanner_.beginOperation();
            return protocol::comparedFilesValue(comparer_.compare(request.entries, request.whole));
        });
    }
    std::optional<Job> save(LibraryDocument document) override
    {
        return Job([this, document = std::move(document)] {
            scanner_.beginOperation();
            index_.save(std::move(document));
            return engine::Value();
        });
    }
    std::optional<Job> saveWalk(protocol::LibraryWalkSave request) override
    {
        return Job([this, request = std::move(request)] {
            scanner_.beginOperation();
            return engine::Value(index_.saveWalk(request));
        });
    }
    std::optional<Job> trash(protocol::LibraryRemoval request) override
    {
        return Job([this, request = std::move(request)] {
            scanner_.beginOperation();
            // Comes before the removal, so the index is told to forget even if trash() then throws
            // with some of the work done.
            index_.forgetChecked();
            return engine::Value(removals_.trash(request));
        });
    }
    std::optional<Job> deletePermanently(protocol::LibraryRemoval request) override
    {
        return Job([this, request = std::move(request)] {
            scanner_.beginOperation();
            index_.forgetChecked();
            // The app gets null here, whereas trash() passes on what the removal returned.
            removals_.deletePermanently(request);
            return engine::Value();
        });
    }
    std::optional<Job> restore(std::string token) override
    {
        return Job([this, token = std::move(token)] {
            // No beginOperation() here: the token alone selects what to restore, and no entry is
            // sent along.
            index_.forgetChecked();
            return removals_.restore(token).toValue();
        });
    }
    std::optional<Job> reveal(protocol::SentLibraryEntry entry) override
    {
        return Job([this, entry = std::move(entry)] {
            scanner_.beginOperation();
            // This job only resolves the entry to a path. An entry without an authorized path
            // gives null, which HostSystemMethods::reveal() answers with false.
            const std::optional<std::string> path = scanner_.authorizedPath(entry);
            return path ? engine::Value(*path) : engine::Value();
        });
    }

private:
    GrantStore& access_;
    SystemOpener& opener_;
    // Asked again by each load, so problems that recovery adds later in the run still reach the
    // app.
    const RecoveryNotice& recovery_;
    // Must stay declared before the four members below. They are built from it in this order and
    // destroyed in reverse, so the scanner outlives them; removals_ needs hasher_ first as well.
    LibraryScanner scanner_;
    ContentHasher hasher_;
    ContentComparer comparer_;
    LibraryIndex index_;
    LibraryRemovals removals_;
};

}  // namespace

std::unique_ptr<LibraryMethods> makeHostLibraryMethods(const BridgeServices& services)
{
    return std::make_unique<HostLibraryMethods>(services);
}

}  // namespace bnhost
