#pragma once
// The Build caches page's only way to the host: folder grants, the stored
// folder scan, and the removal and restore of generated folders. Every
// operation's future completes once, later, on the main thread; nothing
// throws.
//
// Failures arrive as bn::Error:
//   ErrorKind::Host            the host's error code and message ("busy", "access", ...)
//   ErrorKind::NotImplemented  the host lacks the method (no desktop host: treat as absent)
//   ErrorKind::Type / Format   the reply had the wrong shape ("Invalid saved folder", ...)
#include <QDateTime>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/core/state/Future.h"
#include "app/core/utils/Result.h"
#include "app/features/build_caches/domain/FolderErrors.h"
#include "app/features/build_caches/domain/GeneratedFolder.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"

namespace bn {

// The reply of `load`.
struct DesktopSetup {
    std::vector<FolderGrant> locations;    // host order
    std::vector<GeneratedFolder> folders;  // stored order
    std::optional<QDateTime> scannedAt;    // local date and time
    // Why no grant is listed when the host could not read its settings file
    // (names the file, says it was kept, what to do); nullopt when it is fine.
    std::optional<QString> settingsNotice;
};

// The outcome of a removal request: refused before anything was sent (the
// folder changed since the scan, is gone, ...), or the host's answer. A
// removal's future always completes with one (never with an error).
template <class T>
class RemovalResult {
public:
    static RemovalResult refusedWith(FolderRemovalRefusal refusal) { return RemovalResult(std::move(refusal)); }
    static RemovalResult answered(Result<T> result) { return RemovalResult(std::move(result)); }

    bool refused() const { return data_.index() == 1; }
    bool ok() const { return !refused() && std::get<0>(data_).ok(); }
    const FolderRemovalRefusal& refusal() const { return std::get<1>(data_); }  // only when refused()
    const Result<T>& answer() const { return std::get<0>(data_); }              // only when !refused()

private:
    explicit RemovalResult(FolderRemovalRefusal refusal) : data_(std::move(refusal)) {}
    explicit RemovalResult(Result<T> result) : data_(std::move(result)) {}
    std::variant<Result<T>, FolderRemovalRefusal> data_;
};

class BuildCacheGateway {
public:
    virtual ~BuildCacheGateway() = default;

    // "load": grants and the stored folder scan; a null reply is a Type error.
    // Then "settingsNotice" fills DesktopSetup::settingsNotice (a failure of
    // that second call only leaves it out).
    virtual Future<DesktopSetup> load() = 0;
    // "settingsNotice": the host's sentence about an unreadable settings
    // file, nullopt (null reply) when the file is fine.
    virtual Future<std::optional<QString>> settingsNotice() = 0;
    // "grantAccess" {"kind": "developer"|"projects", "reuse": developer}; nullopt
    // when the user closed the folder panel (null reply).
    virtual Future<std::optional<FolderGrant>> grant(bool developer) = 0;
    // "forgetAccess" {"id"}.
    virtual Future<void> forget(const std::string& id) = 0;
    // "saveScan" with the folder scan document.
    virtual Future<void> saveScan(const std::vector<GeneratedFolder>& folders, const QDateTime& scannedAt) = 0;
    // Re-measures the folder off the UI thread; only when its stamp still
    // matches is "trash" {"path","project","kind","root"} sent. Answers the undo
    // token (a null reply is a Type error).
    virtual Future<RemovalResult<std::string>> trash(const GeneratedFolder& folder) = 0;
    // "restore" {"token"}.
    virtual Future<void> restore(const std::string& token) = 0;
};

class PermanentBuildCacheGateway {
public:
    virtual ~PermanentBuildCacheGateway() = default;
    // Same check as `trash`, then "deletePermanently" {"path","project","kind","root"}.
    virtual Future<RemovalResult<void>> deletePermanently(const GeneratedFolder& folder) = 0;
};

}  // namespace bn
