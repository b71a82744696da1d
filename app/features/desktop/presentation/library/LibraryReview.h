#pragma once
// What one library review page keeps of its own: its filters, the ticked
// paths and the kept copy chosen in each duplicate group, with the lists it
// derives from the current scan. Everything else (scan, busy state,
// messages, Undo) belongs to the library controller.
//
//   LibraryReview review(DesktopLibraryCategory::duplicates, false);
//   const auto& rows = review.duplicateRows(scan);     // headings and entries, cached per scan
//   review.chooseKeeper(scan, path);                    // the shield button
//   review.selectExtras(scan);                          // "Select extra copies"
//   auto plan = review.plan(scan, now);                 // "Review selection"
//
// The visible list is filtered and sorted only when the scan object, the
// minimum or the days change; the duplicate rows only when the scan changes
// or a keeper is chosen.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/features/desktop/domain/DesktopLibraryGateway.h"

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

    // The entries of the scan this review lists, largest first. Rebuilding
    // cuts the selection to them.
    const std::vector<EntryPtr>& visible(const ScanPtr& scan, const QDateTime& now);
    std::int64_t visibleBytes(const ScanPtr& scan, const QDateTime& now);
    const std::vector<DuplicateRow>& duplicateRows(const ScanPtr& scan);

    // The kept copy of the group `path` belongs to; empty when none.
    std::string keeperOf(const ScanPtr& scan, const std::string& path);
    void chooseKeeper(const ScanPtr& scan, const std::string& path);
    // Whether the entry's tick may be changed (busy aside).
    bool selectable(const ScanPtr& scan, const DesktopFileEntry& entry);

    const std::vector<std::string>& selected() const { return selected_; }
    bool isSelected(const std::string& path) const { return selectedSet_.count(path) != 0; }
    void setSelected(const std::string& path, bool on);
    void clearSelection();
    std::uint64_t selectionVersion() const { return selectionVersion_; }
    std::uint64_t rowsVersion() const { return rowsVersion_; }
    // The total size of the ticked visible entries.
    std::int64_t selectedBytes(const ScanPtr& scan, const QDateTime& now);
    void selectExtras(const ScanPtr& scan);

    Plan plan(const ScanPtr& scan, const QDateTime& now);

private:
    void buildGroups(const ScanPtr& scan);
    std::string keeperOfGroup(const ScanPtr& scan, std::size_t group) const;
    void cutSelection(const std::unordered_set<std::string>& keep);

    DesktopLibraryCategory category_;
    bool downloadsOnly_;
    std::int64_t minimumBytes_;
    int days_;

    std::vector<std::string> selected_;  // insertion order
    std::unordered_set<std::string> selectedSet_;
    std::uint64_t selectionVersion_ = 0;

    // The visible-list cache.
    ScanPtr visibleScan_;
    std::optional<std::int64_t> visibleMinimum_;
    std::optional<int> visibleDays_;
    std::vector<EntryPtr> visible_;
    std::unordered_set<std::string> visiblePaths_;
    std::int64_t visibleBytes_ = 0;
    std::uint64_t visibleVersion_ = 0;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selectedBytesFor_;  // visible and selection versions
    std::int64_t selectedBytes_ = 0;

    // The duplicate-group cache.
    ScanPtr groupsScan_;
    std::unordered_map<std::string, std::size_t> groupOf_;
    std::unordered_map<std::string, bool> keeperFlags_;
    std::vector<DuplicateRow> rows_;
    std::uint64_t rowsVersion_ = 0;
    std::unordered_map<std::string, std::string> chosenKeepers_;  // group's first path -> kept path
};

}  // namespace bn
