#pragma once
// The desktop library's only way to the host: the walk, the stored index,
// grants of library locations, content hashes, removal, restore and reveal.
// Each operation is one call on the desktop channel whose future completes
// once, later, on the main thread; nothing throws and nothing is caught on
// the way.
//
// Failures arrive as bn::Error, unchanged:
//   ErrorKind::Host            the host's error code and message ("busy", "cancelled", "changed", ...)
//   ErrorKind::NotImplemented  the host lacks the method (no desktop library: treat as absent)
//   ErrorKind::Type / Format   the reply had the wrong shape ("Invalid library index", ...)
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/state/Future.h"
#include "app/features/desktop_shared/domain/FolderGrant.h"
#include "app/features/file_library/domain/DesktopLibraryScan.h"

namespace bn {

using ScanPtr = std::shared_ptr<const DesktopLibraryScan>;

// The reply of `load`.
struct DesktopLibrarySetup {
    ScanPtr scan;                        // null when the host holds none
    std::vector<FolderGrant> locations;  // host order
    QString notice;                      // the host's sentence about removals an earlier run left; "" when none
};

// What a removal request promises about one item, so the host can refuse an
// item that no longer fits the review it was chosen in.
struct DesktopLibraryRemovalTerms {
    std::optional<int> days;                 // the review's age filter (30, 90, 365)
    std::optional<DesktopFileEntry> keeper;  // the kept copy of the item's duplicate group
    bool unknown = false;                    // the review listed items of unknown last use
};

// One file's answer to a comparison read ("libraryCompare").
struct ContentDigest {
    std::string digest;  // as the host sent it (the caller checks its form); empty when `error` is set
    bool whole = false;  // the digest covers every byte; otherwise only the start (and end) of the file
    std::string error;   // the host's error code for a file it could not read as listed
    bool operator==(const ContentDigest&) const = default;
};

class DesktopLibraryGateway {
public:
    virtual ~DesktopLibraryGateway() = default;

    // "libraryLoad" {} or {"current": the scan document the app holds}.
    virtual Future<DesktopLibrarySetup> load(const ScanPtr& current) = 0;
    // "libraryScan" {"session"}: the walk's scan document.
    virtual Future<ScanPtr> scan(const std::string& session) = 0;
    // "librarySave" with the scan document itself.
    virtual Future<void> save(const ScanPtr& scan) = 0;
    // "grantAccess" {"kind", "reuse": !additional}: true when a location came
    // back, false when the user closed the folder panel.
    virtual Future<bool> grant(const std::string& kind, bool additional) = 0;
    // "libraryCancel".
    virtual Future<void> cancel() = 0;
    // "libraryBegin": an earlier stop request no longer applies.
    virtual Future<void> begin() = 0;
    // "libraryTrash" {"entry", "keeper"?, "days"?, "unknown"}: the undo token
    // (empty: nothing to undo).
    virtual Future<std::string> trash(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms) = 0;
    // "libraryRestore" {"token"}: the restored item as it is now.
    virtual Future<DesktopFileEntry> restore(const std::string& token) = 0;
    // "libraryReveal" {"entry"}: false when the item could not be shown.
    virtual Future<bool> reveal(const DesktopFileEntry& entry) = 0;
    // "libraryHash" {"entry"}: the content hash as the host sent it (the
    // caller checks its form).
    virtual Future<std::string> hash(const DesktopFileEntry& entry) = 0;
    // "libraryCompare" {"entries", "whole"}: one answer per entry, in order.
    // Without `whole` the host may read only part of a large file (its
    // answer's `whole` is false then): equal part digests prove nothing.
    virtual Future<std::vector<ContentDigest>> compare(const std::vector<EntryPtr>& entries, bool whole) = 0;
};

// A library gateway that can also delete permanently; the review offers the
// permanent choice only for such a gateway.
class PermanentDesktopLibraryGateway {
public:
    virtual ~PermanentDesktopLibraryGateway() = default;
    // "libraryDeletePermanently" with the same map as trash.
    virtual Future<void> deletePermanently(const DesktopFileEntry& entry, const DesktopLibraryRemovalTerms& terms) = 0;
};

}  // namespace bn
