#pragma once
// The desktop library's only way to the host: the walk, the stored index,
// grants of library locations, content hashes, removal, restore and reveal.
// Each operation is one call on the desktop channel and answers once, later,
// on the main thread; nothing throws and nothing is caught on the way.
//
// Failures arrive as bn::Error, unchanged:
//   ErrorKind::Host            the host's error code and message ("busy", "cancelled", "changed", ...)
//   ErrorKind::NotImplemented  the host lacks the method (no desktop library: treat as absent)
//   ErrorKind::Type / Format   the reply had the wrong shape ("Invalid library index", ...)
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/desktop/domain/BuildCacheGateway.h"
#include "app/features/desktop/domain/DesktopLibraryScan.h"
#include "app/features/desktop/domain/DesktopLocation.h"

namespace bn {

using ScanPtr = std::shared_ptr<const DesktopLibraryScan>;

// The reply of `load`.
struct DesktopLibrarySetup {
    ScanPtr scan;                            // null when the host holds none
    std::vector<DesktopLocation> locations;  // host order
};

// What a removal request promises about one item, so the host can refuse an
// item that no longer fits the review it was chosen in.
struct DesktopLibraryRemovalTerms {
    std::optional<int> days;                 // the review's age filter (30, 90, 365)
    std::optional<DesktopFileEntry> keeper;  // the kept copy of the item's duplicate group
    bool unknown = false;                    // the review listed items of unknown last use
};

class DesktopLibraryGateway {
public:
    virtual ~DesktopLibraryGateway() = default;

    // "libraryLoad" {} or {"current": the scan document the app holds}.
    virtual void load(const ScanPtr& current, DesktopCallback<Result<DesktopLibrarySetup>> done) = 0;
    // "libraryScan" {"session"}: the walk's scan document.
    virtual void scan(const std::string& session, DesktopCallback<Result<ScanPtr>> done) = 0;
    // "librarySave" with the scan document itself.
    virtual void save(const ScanPtr& scan, DesktopCallback<Result<void>> done) = 0;
    // "grantAccess" {"kind", "reuse": !additional}: true when a location came
    // back, false when the user closed the folder panel.
    virtual void grant(const std::string& kind, bool additional, DesktopCallback<Result<bool>> done) = 0;
    // "libraryCancel".
    virtual void cancel(DesktopCallback<Result<void>> done) = 0;
    // "libraryBegin": an earlier stop request no longer applies.
    virtual void begin(DesktopCallback<Result<void>> done) = 0;
    // "libraryTrash" {"entry", "keeper"?, "days"?, "unknown"}: the undo token
    // (empty: nothing to undo).
    virtual void trash(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms,
                       DesktopCallback<Result<std::string>> done) = 0;
    // "libraryRestore" {"token"}: the restored item as it is now.
    virtual void restore(const std::string& token, DesktopCallback<Result<DesktopFileEntry>> done) = 0;
    // "libraryReveal" {"entry"}: false when the item could not be shown.
    virtual void reveal(const DesktopFileEntry& entry, DesktopCallback<Result<bool>> done) = 0;
    // "libraryHash" {"entry"}: the content hash as the host sent it (the
    // caller checks its form).
    virtual void hash(const DesktopFileEntry& entry, DesktopCallback<Result<std::string>> done) = 0;
};

// A library gateway that can also delete permanently; the review offers the
// permanent choice only for such a gateway.
class PermanentDesktopLibraryGateway {
public:
    virtual ~PermanentDesktopLibraryGateway() = default;
    // "libraryDeletePermanently" with the same map as trash.
    virtual void deletePermanently(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms,
                                   DesktopCallback<Result<void>> done) = 0;
};

}  // namespace bn
