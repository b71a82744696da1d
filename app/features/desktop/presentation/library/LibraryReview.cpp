/*
 * Derives a review's lists from a scan handed in by the caller and tracks which paths are ticked.
 * Two caches, one for the filtered list and one for the duplicate groups, are refreshed on demand
 * by the methods that read them. Ticks live in a vector for order and in a set for lookup, and the
 * two must change together, with the selection version raised. Rebuilding the visible list drops
 * ticks that are no longer in it, and plan then reduces the rest to a list to remove or a refusal.
 */
#include "app/features/desktop/presentation/library/LibraryReview.h"

#include <algorithm>
#include <tuple>

#include "app/core/utils/ByteFormat.h"

namespace bn {

// Each starting filter is also an offered choice: 0 bytes is listed only for downloads, and -1
// days only for apps.
LibraryReview::LibraryReview(DesktopLibraryCategory category, bool downloadsOnly)
    : category_(category),
      downloadsOnly_(downloadsOnly),
      minimumBytes_(downloadsOnly ? 0 : kLargeMinimum),
      days_(category == DesktopLibraryCategory::apps ? -1 : 30)
{}

void LibraryReview::setMinimumBytes(std::int64_t bytes)
{
    minimumBytes_ = bytes;
    clearSelection();
}

void LibraryReview::setDays(int days)
{
    days_ = days;
    clearSelection();
}

std::vector<std::int64_t> LibraryReview::minimumChoices() const
{
    constexpr std::int64_t MiB = 1024 * 1024;
    std::vector<std::int64_t> sizes{100 * MiB, 500 * MiB, 1024 * MiB, 5120 * MiB};
    if (downloadsOnly_)
        sizes.insert(sizes.begin(), 0);
    return sizes;
}

std::vector<int> LibraryReview::dayChoices() const
{
    std::vector<int> days{30, 90, 365, 0};
    if (category_ == DesktopLibraryCategory::apps)
        days.push_back(-1);
    return days;
}

const std::vector<EntryPtr>& LibraryReview::visible(const ScanPtr& scan, const QDateTime& now)
{
    // The filters start out unset in the cache, so the first call always builds the list. `now` is
    // not part of the comparison: a later time alone does not refilter the entries.
    if (scan == visibleScan_ && visibleMinimum_ == minimumBytes_ && visibleDays_ == days_ && (scan || visible_.empty()))
        return visible_;
    visibleScan_ = scan;
    visibleMinimum_ = minimumBytes_;
    visibleDays_ = days_;
    visible_.clear();
    visiblePaths_.clear();
    if (scan) {
        for (const EntryPtr& entry : scan->entries())
            if (scan->shows(category_, *entry, minimumBytes_, days_, downloadsOnly_, now))
                visible_.push_back(entry);
        // A stable sort keeps entries of equal size in scan order, so they do not swap places
        // between rebuilds.
        std::stable_sort(visible_.begin(), visible_.end(),
                         [](const EntryPtr& a, const EntryPtr& b) { return a->bytes > b->bytes; });
        for (const EntryPtr& entry : visible_)
            visiblePaths_.insert(entry->path);
    }
    visibleBytes_ = 0;
    for (const EntryPtr& entry : visible_)
        visibleBytes_ = saturatingAdd(visibleBytes_, entry->bytes);
    ++visibleVersion_;
    // Without a scan the path set is empty, so this drops all ticks.
    cutSelection(visiblePaths_);
    return visible_;
}

std::int64_t LibraryReview::visibleBytes(const ScanPtr& scan, const QDateTime& now)
{
    visible(scan, now);
    return visibleBytes_;
}

// Keeps the order of the remaining ticks. The version rises only if something was dropped, so an
// unchanged selection leaves the selectedBytes cache valid.
void LibraryReview::cutSelection(const std::unordered_set<std::string>& keep)
{
    const auto before = selected_.size();
    std::erase_if(selected_, [&](const std::string& p) { return !keep.count(p); });
    if (selected_.size() == before)
        return;
    selectedSet_ = std::unordered_set<std::string>(selected_.begin(), selected_.end());
    ++selectionVersion_;
}

// Fills the rows, the path-to-group index and the keeper flags in one pass, so they describe the
// same scan. A path without an entry in the scan is still indexed and counted in the heading, but
// gets no row.
void LibraryReview::buildGroups(const ScanPtr& scan)
{
    if (scan == groupsScan_ && (scan || rows_.empty()))
        return;
    groupsScan_ = scan;
    groupOf_.clear();
    keeperFlags_.clear();
    rows_.clear();
    ++rowsVersion_;
    if (!scan)
        return;
    const auto& byPath = scan->byPath();
    for (std::size_t g = 0; g < scan->groups().size(); ++g) {
        const DuplicateGroup& group = scan->groups()[g];
        const std::string kept = keeperOfGroup(scan, g);
        rows_.push_back({QStringLiteral("Matching files · %1").arg(group.size()), nullptr, false});
        for (const std::string& path : group) {
            groupOf_[path] = g;
            keeperFlags_[path] = path == kept;
            if (const auto entry = byPath.find(path); entry != byPath.end())
                rows_.push_back({QString(), entry->second, path == kept});
        }
    }
}

// A choice is stored under the group's first path, so it carries over to another scan while that
// path still leads the group and the chosen file is still in it. Otherwise the smallest key wins:
// false sorts before true, so a copy that cannot be trashed beats an older one that can. The
// result is empty when no path of the group has an entry.
std::string LibraryReview::keeperOfGroup(const ScanPtr& scan, std::size_t g) const
{
    const DuplicateGroup& group = scan->groups()[g];
    if (const auto chosen = chosenKeepers_.find(group.front()); chosen != chosenKeepers_.end())
        if (std::find(group.begin(), group.end(), chosen->second) != group.end())
            return chosen->second;
    const auto& byPath = scan->byPath();
    const DesktopFileEntry* best = nullptr;
    for (const std::string& path : group) {
        const auto found = byPath.find(path);
        if (found == byPath.end())
            continue;
        const DesktopFileEntry* e = found->second.get();
        // Untrashable first, then the earliest created, then by path.
        const auto key = [](const DesktopFileEntry* x) { return std::tuple(x->canTrash, x->created, x->path); };
        if (!best || key(e) < key(best))
            best = e;
    }
    return best ? best->path : std::string();
}

const std::vector<LibraryReview::DuplicateRow>& LibraryReview::duplicateRows(const ScanPtr& scan)
{
    buildGroups(scan);
    return rows_;
}

std::string LibraryReview::keeperOf(const ScanPtr& scan, const std::string& path)
{
    buildGroups(scan);
    const auto group = groupOf_.find(path);
    return group == groupOf_.end() ? std::string() : keeperOfGroup(scan, group->second);
}

void LibraryReview::chooseKeeper(const ScanPtr& scan, const std::string& path)
{
    // With a null scan this leaves the index empty, so the lookup below fails and the scan is not
    // dereferenced.
    buildGroups(scan);
    const auto group = groupOf_.find(path);
    if (group == groupOf_.end())
        return;
    // Stored before the rebuild, because keeperOfGroup reads it there. The new keeper also loses
    // its tick; the former one may now be ticked but is not ticked here.
    chosenKeepers_[scan->groups()[group->second].front()] = path;
    setSelected(path, false);
    groupsScan_.reset();  // rebuilt with the new keeper
    buildGroups(scan);
}

bool LibraryReview::selectable(const ScanPtr& scan, const DesktopFileEntry& entry)
{
    if (!entry.canTrash || !entry.complete)
        return false;
    if (category_ == DesktopLibraryCategory::duplicates) {
        buildGroups(scan);
        const auto flag = keeperFlags_.find(entry.path);
        if (flag != keeperFlags_.end() && flag->second)
            return false;
    }
    return true;
}

void LibraryReview::setSelected(const std::string& path, bool on)
{
    // Ignoring a repeated call keeps each path in the vector once and the version steady. Whether
    // the path may be ticked is not checked here; callers ask selectable first.
    if (on == isSelected(path))
        return;
    if (on) {
        selected_.push_back(path);
        selectedSet_.insert(path);
    } else {
        std::erase(selected_, path);
        selectedSet_.erase(path);
    }
    ++selectionVersion_;
}

void LibraryReview::clearSelection()
{
    if (selected_.empty())
        return;
    selected_.clear();
    selectedSet_.clear();
    ++selectionVersion_;
}

std::int64_t LibraryReview::selectedBytes(const ScanPtr& scan, const QDateTime& now)
{
    visible(scan, now);
    // The key is read after visible, which may rebuild the list, cut the selection and raise both
    // versions.
    const std::pair key{visibleVersion_, selectionVersion_};
    if (selectedBytesFor_ != key) {
        selectedBytes_ = 0;
        if (scan)
            for (const std::string& path : selected_)  // all visible: the selection is cut to the list
                if (const auto found = scan->byPath().find(path); found != scan->byPath().end())
                    selectedBytes_ = saturatingAdd(selectedBytes_, found->second->bytes);
        selectedBytesFor_ = key;
    }
    return selectedBytes_;
}

void LibraryReview::selectExtras(const ScanPtr& scan)
{
    clearSelection();
    if (!scan)
        return;
    buildGroups(scan);
    const auto& byPath = scan->byPath();
    // Stops at the limit that plan enforces. With groups of three whose two extras can all be
    // removed, the first 500 groups fill the 1,000 places and later groups stay unticked.
    for (std::size_t g = 0; g < scan->groups().size() && selected_.size() < kMaxItems; ++g) {
        const std::string kept = keeperOfGroup(scan, g);
        for (const std::string& path : scan->groups()[g]) {
            if (selected_.size() >= kMaxItems)
                break;
            const auto entry = byPath.find(path);
            if (path != kept && entry != byPath.end() && entry->second->canTrash && entry->second->complete)
                setSelected(path, true);
        }
    }
}

LibraryReview::Plan LibraryReview::plan(const ScanPtr& scan, const QDateTime& now)
{
    Plan plan;
    // Ticks of items that can no longer be removed (a rescan changed them)
    // are let go here, so the review shows what will happen.
    std::unordered_set<std::string> keep;
    // selectable may rebuild the duplicate groups but leaves the visible list alone, so the
    // reference stays valid through the loop. The cut waits until after it, since isSelected reads
    // the ticks meanwhile.
    for (const EntryPtr& entry : visible(scan, now)) {
        if (!isSelected(entry->path))
            continue;
        if (selectable(scan, *entry)) {
            plan.chosen.push_back(entry);
            keep.insert(entry->path);
        }
    }
    cutSelection(keep);
    // Exactly 1,000 items pass. A refused plan still carries its chosen entries, so callers must
    // look at refusal first.
    if (plan.chosen.size() > kMaxItems) {
        plan.refusal = QStringLiteral("Select up to 1,000 items per cleanup.");
        return plan;
    }
    if (category_ == DesktopLibraryCategory::duplicates) {
        // The kept copy's tick has already gone, because selectable denies it. This checks the
        // remaining ticks against whole groups as a second guard.
        for (const DuplicateGroup& group : scan->groups()) {
            const bool all =
                std::all_of(group.begin(), group.end(), [&](const std::string& p) { return isSelected(p); });
            if (all) {
                plan.refusal = QStringLiteral("Keep at least one file in each duplicate group.");
                return plan;
            }
        }
    }
    return plan;
}

}  // namespace bn
