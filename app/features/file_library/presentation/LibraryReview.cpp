/*
 * Derives a review's lists from a scan and its filters, and keeps the ticked paths and kept copies
 * in step with them. The readers go through `ensure`, which runs `inputs`, `build` and `adopt`
 * only when the lists held no longer match. `build` works on its inputs alone, while `adopt`
 * installs the result, applies keeper choices made in the meantime and cuts the selection to what
 * is visible. Two counters rise as rows and selection change, and the cached size of the selection
 * is keyed on both.
 */
#include "app/features/file_library/presentation/LibraryReview.h"

#include <algorithm>
#include <tuple>

#include "app/core/utils/ByteFormat.h"

namespace bn {

namespace {

// The kept copy of a group: the user's choice while it is still a member,
// else, of the members that name entries, an untrashable one first, then
// the earliest created, then by path.
std::string keeperOfGroup(const DesktopLibraryScan& scan, const DuplicateGroup& group,
                          const std::unordered_map<std::string, std::string>& chosenKeepers)
{
    // Choices are stored under the group's first path, so one outlives a rescan as long as the
    // group still starts with that path. The group must not be empty.
    if (const auto chosen = chosenKeepers.find(group.front()); chosen != chosenKeepers.end())
        if (std::find(group.begin(), group.end(), chosen->second) != group.end())
            return chosen->second;
    const auto& byPath = scan.byPath();
    const DesktopFileEntry* best = nullptr;
    // `false` orders before `true`, so an untrashable member wins even over a trashable one
    // created earlier; creation time and path only break ties.
    const auto key = [](const DesktopFileEntry* x) { return std::tie(x->canTrash, x->created, x->path); };
    for (const std::string& path : group) {
        const auto found = byPath.find(path);
        if (found == byPath.end())
            continue;
        const DesktopFileEntry* e = found->second.get();
        if (!best || key(e) < key(best))
            best = e;
    }
    return best ? best->path : std::string();
}

// Marks the rows of group `g` after its keeper changed.
void markKeeper(LibraryReview::Lists& lists, std::size_t g)
{
    const std::string& kept = lists.keepers[g];
    // A group's entries run from the row below its heading to the next row without an entry, which
    // is the next heading, or to the end of the list.
    for (std::size_t row = lists.headingRow[g] + 1; row < lists.rows.size() && lists.rows[row].entry; ++row)
        lists.rows[row].keeper = lists.rows[row].entry->path == kept;
}

// The groups holding `path`, first one first.
template <typename F>
void forGroupsOf(const LibraryReview::Lists& lists, const std::string& path, F f)
{
    // A path in groups 2 and 5 has 2 in `groupOf` and 5 in `alsoIn`, so `f` is called with 2 and
    // then 5.
    const auto first = lists.groupOf.find(path);
    if (first == lists.groupOf.end())
        return;
    f(first->second);
    const auto [from, to] = lists.alsoIn.equal_range(path);
    for (auto it = from; it != to; ++it)
        f(it->second);
}

}  // namespace

// The starting filters are among the offered choices: no minimum for downloads, and -1 days for
// applications, a value the other reviews do not offer.
LibraryReview::LibraryReview(DesktopLibraryCategory category, bool downloadsOnly)
    : category_(category),
      downloadsOnly_(downloadsOnly),
      minimumBytes_(downloadsOnly ? 0 : kLargeMinimum),
      days_(category == DesktopLibraryCategory::Apps ? -1 : 30)
{}

void LibraryReview::setMinimumBytes(std::int64_t bytes)
{
    // Only the filter changes here. The old lists stay in place until the next `ensure` finds that
    // they no longer match.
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
    // Goes in front so the sizes stay in ascending order.
    if (downloadsOnly_)
        sizes.insert(sizes.begin(), 0);
    return sizes;
}

std::vector<int> LibraryReview::dayChoices() const
{
    std::vector<int> days{30, 90, 365, 0};
    if (category_ == DesktopLibraryCategory::Apps)
        days.push_back(-1);
    return days;
}

// --- the lists ---

LibraryReview::Inputs LibraryReview::inputs(const ScanPtr& scan, const QDateTime& now) const
{
    // The keeper choices are copied, so a build on another thread never reads the map that
    // `chooseKeeper` writes. The values are positional and must follow the field order of
    // `Inputs`.
    return {scan, category_, downloadsOnly_, minimumBytes_, days_, now, chosenKeepers_};
}

std::shared_ptr<LibraryReview::Lists> LibraryReview::build(const Inputs& in)
{
    auto lists = std::make_shared<Lists>();
    lists->scan = in.scan;
    lists->minimumBytes = in.minimumBytes;
    lists->days = in.days;
    // Without a scan the lists are empty but still carry the filters, so `holds` accepts them and
    // nothing is rebuilt on each call.
    if (!in.scan)
        return lists;
    const DesktopLibraryScan& scan = *in.scan;
    for (const EntryPtr& entry : scan.entries()) {
        if (scan.shows(in.category, *entry, in.minimumBytes, in.days, in.downloadsOnly, in.now))
            lists->visible.push_back(entry);
        else if (scan.leftOutAsCreatedLately(in.category, *entry, in.days, in.downloadsOnly, in.now))
            ++lists->createdLately;
    }
    // Entries of equal size keep the scan's order, so rows do not swap places between builds of
    // the same scan.
    std::stable_sort(lists->visible.begin(), lists->visible.end(),
                     [](const EntryPtr& a, const EntryPtr& b) { return a->bytes > b->bytes; });
    lists->visiblePaths.reserve(lists->visible.size());
    for (const EntryPtr& entry : lists->visible) {
        lists->visiblePaths.insert(entry->path);
        lists->visibleBytes = saturatingAdd(lists->visibleBytes, entry->bytes);
    }
    if (in.category != DesktopLibraryCategory::Duplicates)
        return lists;

    const auto& byPath = scan.byPath();
    const auto& groups = scan.groups();
    lists->keepers.reserve(groups.size());
    std::vector<std::pair<std::int64_t, std::size_t>> order;  // what a group frees, its index
    order.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // The first group to claim a path stays in `groupOf`; `try_emplace` fails for later
        // groups, which go to `alsoIn`.
        for (const std::string& path : groups[g])
            if (!lists->groupOf.try_emplace(path, g).second)
                lists->alsoIn.emplace(path, g);
        // Keepers are appended in the scan's group order, so `keepers[g]` belongs to `groups[g]`
        // however the rows are sorted below.
        lists->keepers.push_back(keeperOfGroup(scan, groups[g], in.chosenKeepers));
        order.emplace_back(scan.freeableBytesOf(groups[g]), g);
    }
    // The groups that free the most come first.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Indexed by group but filled in display order. If group 0 frees 10 bytes and group 1 frees 50
    // with three entries, group 1 is laid out first: `headingRow[1]` is 0 and `headingRow[0]` is
    // 4.
    lists->headingRow.resize(groups.size());
    for (const auto& [freeable, g] : order) {
        lists->headingRow[g] = lists->rows.size();
        lists->rows.push_back({QStringLiteral("Matching files · %1").arg(groups[g].size()), nullptr, false});
        for (const std::string& path : groups[g])
            if (const auto entry = byPath.find(path); entry != byPath.end())
                lists->rows.push_back({QString(), entry->second, path == lists->keepers[g]});
    }
    return lists;
}

bool LibraryReview::holds(const ScanPtr& scan) const
{
    // Scans are compared by pointer, not by content. The category and the downloads flag are fixed
    // at construction and need no check. The time is not compared either, so age lists keep the
    // moment they were built with until the scan or a filter changes.
    return lists_ && lists_->scan == scan && lists_->minimumBytes == minimumBytes_ && lists_->days == days_;
}

void LibraryReview::adopt(std::shared_ptr<Lists> lists)
{
    // Late results for old filters are dropped. The scan is not checked here: lists of another
    // scan are taken, and the next `ensure` replaces them.
    if (!lists || lists->minimumBytes != minimumBytes_ || lists->days != days_)
        return;
    lists_ = std::move(lists);
    // Keepers chosen while the lists were being built.
    if (!lists_->rows.empty())
        for (const auto& [first, path] : chosenKeepers_)
            forGroupsOf(*lists_, first, [&](std::size_t g) {
                const DuplicateGroup& group = lists_->scan->groups()[g];
                // `forGroupsOf` yields each group holding the path, but a choice belongs only to
                // the group that starts with it.
                if (group.front() != first || lists_->keepers[g] == path)
                    return;
                // Resolved again rather than set to `path`, because the chosen file may have left
                // the group in this scan.
                lists_->keepers[g] = keeperOfGroup(*lists_->scan, group, chosenKeepers_);
                markKeeper(*lists_, g);
            });
    ++rowsVersion_;
    cutSelection(lists_->visiblePaths);
}

void LibraryReview::ensure(const ScanPtr& scan, const QDateTime& now)
{
    // Lists built from the current filters always pass the check in `adopt`, so `lists_` is
    // non-null once this returns.
    if (!holds(scan))
        adopt(build(inputs(scan, now)));
}

const std::vector<EntryPtr>& LibraryReview::visible(const ScanPtr& scan, const QDateTime& now)
{
    ensure(scan, now);
    return lists_->visible;
}

std::int64_t LibraryReview::visibleBytes(const ScanPtr& scan, const QDateTime& now)
{
    ensure(scan, now);
    return lists_->visibleBytes;
}

const std::vector<LibraryReview::DuplicateRow>& LibraryReview::duplicateRows(const ScanPtr& scan)
{
    static const std::vector<DuplicateRow> none;
    if (category_ != DesktopLibraryCategory::Duplicates)
        return none;
    // The duplicates review does not depend on the time.
    ensure(scan, QDateTime());
    return lists_->rows;
}

void LibraryReview::cutSelection(const std::unordered_set<std::string>& keep)
{
    const auto before = selected_.size();
    // Keeps the order of ticking. When nothing is dropped, the version stays put and values cached
    // under it remain valid.
    std::erase_if(selected_, [&](const std::string& p) { return !keep.count(p); });
    if (selected_.size() == before)
        return;
    selectedSet_ = std::unordered_set<std::string>(selected_.begin(), selected_.end());
    ++selectionVersion_;
}

// --- kept copies ---

std::string LibraryReview::keeperOf(const ScanPtr& scan, const std::string& path)
{
    if (category_ != DesktopLibraryCategory::Duplicates)
        return std::string();
    // Called for its effect: the lists must exist and belong to this scan before the lookup.
    duplicateRows(scan);
    const auto group = lists_->groupOf.find(path);
    return group == lists_->groupOf.end() ? std::string() : lists_->keepers[group->second];
}

bool LibraryReview::isKept(const std::string& path) const
{
    if (!lists_)
        return false;
    // A path can be the kept copy in one group and an extra in another; being kept in one is
    // enough.
    bool result = false;
    forGroupsOf(*lists_, path, [&](std::size_t g) { result = result || lists_->keepers[g] == path; });
    return result;
}

void LibraryReview::chooseKeeper(const ScanPtr& scan, const std::string& path)
{
    if (category_ != DesktopLibraryCategory::Duplicates)
        return;
    duplicateRows(scan);
    if (!lists_->groupOf.count(path))
        return;
    // A kept copy must not stay ticked, so the tick goes before the path becomes the keeper.
    setSelected(path, false);
    forGroupsOf(*lists_, path, [&](std::size_t g) {
        // The stored choice carries over to later builds, while the two lines after it update the
        // current lists without rebuilding them.
        chosenKeepers_[scan->groups()[g].front()] = path;
        lists_->keepers[g] = path;
        markKeeper(*lists_, g);
    });
    ++rowsVersion_;
}

bool LibraryReview::selectable(const ScanPtr& scan, const DesktopFileEntry& entry)
{
    // An entry measured only in part is refused as well as one that cannot be trashed.
    if (!entry.canTrash || !entry.complete)
        return false;
    if (category_ == DesktopLibraryCategory::Duplicates) {
        duplicateRows(scan);
        return !isKept(entry.path);
    }
    return true;
}

// --- selection ---

void LibraryReview::setSelected(const std::string& path, bool on)
{
    // Repeated calls change nothing, which keeps `selected_` free of duplicates and the version
    // still.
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
    ensure(scan, now);
    const std::pair key{rowsVersion_, selectionVersion_};
    // The optional is empty at first, so the first call always computes. Later calls sum again
    // only after a new list, a keeper choice or a change of ticks.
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
    if (!scan || category_ != DesktopLibraryCategory::Duplicates)
        return;
    duplicateRows(scan);
    const auto& byPath = scan->byPath();
    // Groups are walked in the scan's order, not the displayed one. The limit is tested in both
    // loops: with 998 ticked and a group of three removable extras, two are ticked and both loops
    // end.
    for (std::size_t g = 0; g < scan->groups().size() && selected_.size() < kMaxItems; ++g) {
        for (const std::string& path : scan->groups()[g]) {
            if (selected_.size() >= kMaxItems)
                break;
            const auto entry = byPath.find(path);
            if (!isKept(path) && entry != byPath.end() && entry->second->canTrash && entry->second->complete)
                setSelected(path, true);
        }
    }
}

// Collects the ticked entries that can still be removed, drops the other ticks, then looks for a
// reason to refuse. `chosen` stays filled on a refusal, so callers must check `refusal` first.
LibraryReview::Plan LibraryReview::plan(const ScanPtr& scan, const QDateTime& now)
{
    Plan plan;
    // Ticks of items that can no longer be removed (a rescan changed them)
    // are let go here, so the review shows what will happen.
    std::unordered_set<std::string> keep;
    for (const EntryPtr& entry : visible(scan, now)) {
        if (!isSelected(entry->path))
            continue;
        if (selectable(scan, *entry)) {
            plan.chosen.push_back(entry);
            keep.insert(entry->path);
        }
    }
    // Done after the loop, which still reads the ticks, and before the group check, which must see
    // only what would really be removed.
    cutSelection(keep);
    // Exactly 1,000 items pass; 1,001 are refused.
    if (plan.chosen.size() > kMaxItems) {
        plan.refusal = QStringLiteral("Select up to 1,000 items per cleanup.");
        return plan;
    }
    if (category_ == DesktopLibraryCategory::Duplicates) {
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
