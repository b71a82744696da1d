#pragma once
// The handlers behind the desktop channel's library methods and folder
// methods. The bridge reads each call's arguments into the protocol's types,
// applies the busy gate and runs the returned job on its worker; a handler answers nullopt for a method
// it does not have (the app then sees not implemented, and `busy` is never
// set). The base classes have none of the methods.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Value.h"
#include "protocol/FolderItem.h"
#include "protocol/LibraryComparison.h"
#include "protocol/LibraryRemoval.h"
#include "protocol/LibraryWalkSave.h"
#include "protocol/ScanProgress.h"
#include "protocol/SentLibraryEntry.h"

namespace bnhost {

namespace library {
struct LibraryDocument;  // host/src/library/LibraryDocument.h, which the bridge's users need not see
}

class GrantStore;
class LibraryStopFlag;
class RecoveryNotice;
class SystemOpener;
class ScanProgressStream;
struct HostOptions;

// What the handlers may keep references to; all live as long as the bridge.
struct BridgeServices {
    GrantStore& access;
    LibraryStopFlag& stop;
    SystemOpener& opener;
    const HostOptions& options;
    const RecoveryNotice& recovery;  // told with every library load
};

// Runs on the worker; returns the reply value or throws (see failure()).
using Job = std::function<engine::Value()>;
// The same for a reply too large to hold as a Value: returns the value
// already encoded (engine/StandardCodec).
using EncodedJob = std::function<engine::Bytes()>;
// Thread-safe: sends one event on the scan-progress stream.
using ProgressSend = std::function<void(const protocol::ScanProgress& progress)>;

class LibraryMethods {
public:
    virtual ~LibraryMethods() = default;
    // The jobs run after the bridge has reloaded the access store where the
    // method table says so ("libraryLoad", "libraryScan").
    // "current": the argument's document when present (any value; the job checks it).
    // The reply holds the whole library: the job answers it encoded, with
    // the start-up recovery's notice while there is one.
    virtual std::optional<EncodedJob> load(std::optional<library::LibraryDocument> current);
    virtual std::optional<EncodedJob> scan(std::string /*session*/, ProgressSend /*progress*/) { return std::nullopt; }
    virtual std::optional<Job> hash(protocol::SentLibraryEntry /*entry*/) { return std::nullopt; }
    virtual std::optional<Job> compare(protocol::LibraryCompareRequest) { return std::nullopt; }
    // The document: the call's arguments.
    virtual std::optional<Job> save(library::LibraryDocument document);
    // The job answers true when the walk was held and stored, else false.
    virtual std::optional<Job> saveWalk(protocol::LibraryWalkSave) { return std::nullopt; }
    virtual std::optional<Job> trash(protocol::LibraryRemoval) { return std::nullopt; }
    virtual std::optional<Job> deletePermanently(protocol::LibraryRemoval) { return std::nullopt; }
    virtual std::optional<Job> restore(std::string /*token*/) { return std::nullopt; }
    // The job answers the path of the item to show when the entry names one
    // the host may reveal, else null; the bridge asks the file manager.
    virtual std::optional<Job> reveal(protocol::SentLibraryEntry /*entry*/) { return std::nullopt; }
};

class FolderMethods {
public:
    virtual ~FolderMethods() = default;
    // Worker, inside "load" after the store's reload: the stored folder scan
    // when a valid one exists. Never throws.
    virtual std::optional<engine::Value> storedScan() { return std::nullopt; }
    virtual std::optional<Job> saveScan(engine::Value /*document: the call's arguments*/) { return std::nullopt; }
    virtual std::optional<Job> trash(protocol::FolderItem) { return std::nullopt; }
    virtual std::optional<Job> deletePermanently(protocol::FolderItem) { return std::nullopt; }
    virtual std::optional<Job> restore(std::string /*token*/) { return std::nullopt; }
};

// The host's own handlers, made once when the bridge is created.
std::unique_ptr<LibraryMethods> makeLibraryMethods(const BridgeServices& services);
std::unique_ptr<FolderMethods> makeFolderMethods(const BridgeServices& services);

}  // namespace bnhost
