#pragma once
// What one library review page keeps of its own: its filters, the ticked
// paths and the kept copy chosen in each duplicate group, with the lists it
// derives from the current scan. Everything else (scan, busy state,
// messages, Undo) belongs to the library controller.
//
//   LibraryReview review(DesktopLibraryCategory::Duplicates, false);
//   const auto& rows = review.duplicateRows(scan);     // headings and entries, cached per scan
//   review.chooseKeeper(scan, path);                    // the shield button
//   review.selectExtras(scan);                          // "Select extra copies"
//   auto plan = review.plan(scan, now);                 // "Review selection"
//
// The lists (the visible entries and, on the duplicates review, the group
// rows) are derived only when the scan object, the minimum or the days
// change. Deriving them is linear in the scan and needs nothing of the
// review but its inputs, so a page may build them on another thread and
// hand them over (`inputs`, `build`, `adopt`); the calls below build them in
// place when they are not there yet.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/features/file_library/domain/DesktopLibraryGateway.h"

namespace bn {

class LibraryReview {
public:
    static constexpr std::int64_t kLargeMinimum = 104857600;  // 100 MiB
    static constexpr std::size_t kMaxItems = 1000;

    // One row of the duplicates review: a group's heading or one of its entries.
    struct DuplicateRow {
        QString heading;  // "Matching files · 3"; empty for an entry
        EntryPtr entry;   // null for a heading
        bool keeper = false;
    };

    // What "Review selection" would remove, or why it removes nothing.
    struct Plan {
        std::vector<EntryPtr> chosen;  // in visible order
        QString refusal;               // a sentence for the message bar; empty: go on
    };

    // Everything the lists depend on.
    struct Inputs {
        ScanPtr scan;
        DesktopLibraryCategory category = DesktopLibraryCategory::Duplicates;
        bool downloadsOnly = false;
        std::int64_t minimumBytes = 0;
        int days = 0;
        QDateTime now;
        std::unordered_map<std::string, std::string> chosenKeepers;  // group's first path -> kept path
    };

    // The lists of one scan under one set of filters.
    struct Lists {
        ScanPtr scan;
        std::int64_t minimumBytes = 0;
        int days = 0;
        std::vector<EntryPtr> visible;  // largest first
        std::unordered_set<std::string> visiblePaths;
        std::int64_t visibleBytes = 0;
        // The age reviews: entries left out only because they were created
        // within the days (copied or restored lately).
        std::int64_t createdLately = 0;
        // The duplicates review only:
        std::vector<DuplicateRow> rows;  // each group's heading, then its entries, the groups that free the most first
        std::vector<std::size_t> headingRow;                       // per group: the row of its heading
        std::vector<std::string> keepers;                          // per group: its kept copy ("" when none)
        std::unordered_map<std::string, std::size_t> groupOf;      // path -> the first group holding it
        std::unordered_multimap<std::string, std::size_t> alsoIn;  // path -> later groups holding it too
    };

    LibraryReview(DesktopLibraryCategory category, bool downloadsOnly);

    DesktopLibraryCategory category() const { return category_; }
    bool downloadsOnly() const { return downloadsOnly_; }
    std::int64_t minimumBytes() const { return minimumBytes_; }
    int days() const { return days_; }
    // Both clear the selection.
    void setMinimumBytes(std::int64_t bytes);
    void setDays(int days);
    // The drop-down's sizes and the chips' days for this review.
    std::vector<std::int64_t> minimumChoices() const;
    std::vector<int> dayChoices() const;

    // The inputs of the lists of `scan` under the current filters.
    Inputs inputs(const ScanPtr& scan, const QDateTime& now) const;
    // Derives the lists; linear in the scan; safe on any thread.
    static std::shared_ptr<Lists> build(const Inputs& inputs);
    // Whether the lists held are those of `scan` under the current filters.
    bool holds(const ScanPtr& scan) const;
    // Takes lists built from `inputs(...)`; ignored when the filters changed
    // since. Cuts the selection to the new visible list.
    void adopt(std::shared_ptr<Lists> lists);
    // The lists held (possibly of an older scan or filter); null before any.
    const Lists* lists() const { return lists_.get(); }

    // The entries of the scan this review lists, largest first. Rebuilding
    // cuts the selection to them.
    const std::vector<EntryPtr>& visible(const ScanPtr& scan, const QDateTime& now);
    std::int64_t visibleBytes(const ScanPtr& scan, const QDateTime& now);
    const std::vector<DuplicateRow>& duplicateRows(const ScanPtr& scan);

    // The kept copy of the (first) group `path` belongs to; empty when none.
    std::string keeperOf(const ScanPtr& scan, const std::string& path);
    // Makes `path` the kept copy of every group holding it.
    void chooseKeeper(const ScanPtr& scan, const std::string& path);
    // Whether the entry's tick may be changed (busy aside): never for the
    // kept copy of any group.
    bool selectable(const ScanPtr& scan, const DesktopFileEntry& entry);
    // Whether the lists held keep `path` as the copy of one of its groups.
    bool isKept(const std::string& path) const;

    const std::vector<std::string>& selected() const { return selected_; }
    bool isSelected(const std::string& path) const { return selectedSet_.count(path) != 0; }
    void setSelected(const std::string& path, bool on);
    void clearSelection();
    std::uint64_t selectionVersion() const { return selectionVersion_; }
    // Changes with every new list and every keeper choice.
    std::uint64_t rowsVersion() const { return rowsVersion_; }
    // The total size of the ticked visible entries.
    std::int64_t selectedBytes(const ScanPtr& scan, const QDateTime& now);
    void selectExtras(const ScanPtr& scan);

    Plan plan(const ScanPtr& scan, const QDateTime& now);

private:
    void ensure(const ScanPtr& scan, const QDateTime& now);
    void cutSelection(const std::unordered_set<std::string>& keep);

    DesktopLibraryCategory category_;
    bool downloadsOnly_;
    std::int64_t minimumBytes_;
    int days_;

    std::vector<std::string> selected_;  // insertion order
    std::unordered_set<std::string> selectedSet_;
    std::uint64_t selectionVersion_ = 0;

    std::shared_ptr<Lists> lists_;
    std::uint64_t rowsVersion_ = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selectedBytesFor_;  // rows and selection versions
    std::int64_t selectedBytes_ = 0;
    std::unordered_map<std::string, std::string> chosenKeepers_;  // group's first path -> kept path
};

}  // namespace bn
