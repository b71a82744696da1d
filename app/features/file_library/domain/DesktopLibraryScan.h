#pragma once
// One desktop library index: the entries in the host's order, the duplicate
// groups found by a content comparison, and how the walk went. Immutable;
// derived scans share the unchanged entry objects. The path lookup, the set
// of grouped paths and the overview counts are built on first use (on any
// thread) and kept with the scan; a derived scan with the same entries
// shares the path lookup.
#include <QDateTime>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/core/utils/Result.h"
#include "app/features/file_library/domain/DesktopFileEntry.h"
#include "engine/Value.h"

namespace bn {

using EntryPtr = std::shared_ptr<const DesktopFileEntry>;
using DuplicateGroup = std::vector<std::string>;

enum class DesktopLibraryCategory { Duplicates, Large, Inactive, Apps };
// "Duplicate files", "Large files", "Not opened recently", "Applications".
const char* label(DesktopLibraryCategory category);

// The parts of a scan document as a reader found them, for
// DesktopLibraryScan::fromParts: the scalars, the entries read one by one
// (DesktopLibraryEntries), and the groups as given.
class DesktopLibraryEntries {
public:
    // Whether entries are still wanted: false once one failed.
    bool wanted() const { return !error_; }
    // The next entry in order; a failed one, or a path given before, ends
    // the reading with its error.
    void add(Result<DesktopFileEntry> entry);
    const std::optional<Error>& error() const { return error_; }
    bool has(std::string_view path) const { return paths_.count(path) != 0; }
    std::vector<EntryPtr> take() { return std::move(entries_); }
    void reserve(std::size_t size);

private:
    std::vector<EntryPtr> entries_;
    std::unordered_set<std::string_view> paths_;  // into the entries
    std::optional<Error> error_;
};

struct DesktopScanParts {
    LibraryScalar version;
    LibraryScalar scannedAt;
    LibraryScalar duplicatesChecked;
    LibraryScalar complete;
    LibraryScalar skipped;
    // "entries": whether it is a list, and how many items it holds.
    bool entriesList = false;
    std::size_t entryCount = 0;
    // Read only when the list holds at most protocol::kMaxLibraryEntries.
    DesktopLibraryEntries entries;
    engine::Value groups;  // null when absent
};

class DesktopLibraryScan {
public:
    DesktopLibraryScan(std::vector<EntryPtr> entries, std::vector<DuplicateGroup> groups, QDateTime scannedAt,
                       bool duplicatesChecked, bool complete, std::int64_t skipped);

    const std::vector<EntryPtr>& entries() const { return entries_; }
    const std::vector<DuplicateGroup>& groups() const { return groups_; }
    const QDateTime& scannedAt() const { return scannedAt_; }
    bool duplicatesChecked() const { return duplicatesChecked_; }
    bool complete() const { return complete_; }
    std::int64_t skipped() const { return skipped_; }
    // Path -> entry (a later entry wins where a path repeats).
    const std::unordered_map<std::string, EntryPtr>& byPath() const;
    // Whether some duplicate group holds the path.
    bool grouped(const std::string& path) const;

    engine::Value toJson() const;
    // Format errors "Invalid library index", "Repeated library entry" and
    // those of DesktopFileEntry::fromMap; type errors for wrong shapes.
    static Result<DesktopLibraryScan> fromMap(const engine::Value& map);
    // The same rules over the parts of a document (its entries are taken over).
    static Result<DesktopLibraryScan> fromParts(DesktopScanParts&& parts);

    struct Changes {
        std::optional<std::vector<EntryPtr>> entries;
        std::optional<std::vector<DuplicateGroup>> groups;
        std::optional<bool> duplicatesChecked;
        std::optional<std::int64_t> skipped;
    };
    DesktopLibraryScan copy(Changes changes) const;
    DesktopLibraryScan without(const std::unordered_set<std::string>& paths) const;
    // The merge of this scan with a newer walk.
    DesktopLibraryScan refreshed(const DesktopLibraryScan& next) const;

    // Whether an entry belongs to a review of `category`.
    bool shows(DesktopLibraryCategory category, const DesktopFileEntry& entry, std::int64_t minimumBytes, int days,
               bool downloadsOnly, const QDateTime& now) const;
    // Whether an entry would belong to the age review of `category` (not
    // opened recently, applications) under `days` but for its recent
    // creation (DesktopFileEntry::createdLately).
    bool leftOutAsCreatedLately(DesktopLibraryCategory category, const DesktopFileEntry& entry, int days,
                                bool downloadsOnly, const QDateTime& now) const;
    // The overview counts in category order, computed once per scan.
    std::array<std::int64_t, 4> counts(const QDateTime& now) const;
    // What removing every copy beyond one per duplicate group would free: the
    // bytes of all members but the largest of each group, computed once per scan.
    std::int64_t freeableDuplicateBytes() const;
    // The same for one group.
    std::int64_t freeableBytesOf(const DuplicateGroup& group) const;
    // Computes now what the reviews look up (the path index and the freeable
    // bytes): called off the UI thread on a scan about to be published.
    void prepare() const;

private:
    struct Cache;
    struct PathIndex;
    std::vector<EntryPtr> entries_;
    std::vector<DuplicateGroup> groups_;
    QDateTime scannedAt_;
    bool duplicatesChecked_ = false;
    bool complete_ = false;
    std::int64_t skipped_ = 0;
    std::shared_ptr<Cache> cache_;
    std::shared_ptr<PathIndex> paths_;  // depends on the entries alone
};

}  // namespace bn
