// A library review's own state: filters, the visible list, the duplicate rows
// with their kept copies, "Select extra copies" and what a review removes.
#include <gtest/gtest.h>

#include "app/features/file_library/presentation/LibraryReview.h"
#include "tests/app/desktop_library_fakes.h"

namespace {

using namespace bntest;
using bn::DesktopLibraryCategory;
using bn::LibraryReview;

// Drives LibraryReview through scans built in memory, with this fixed time as now so that ages in
// days come out the same on every run. A review holds filters, a selection of paths and chosen
// keepers, and it is handed the scan on each call, so a rescan is simply another scan passed in.
// Asking for the visible list or a plan also trims the selection to what the scan still allows.
// Lists can also be built apart from the review with inputs() and build(), then handed back
// through adopt(), which takes them only if the filters still match.
const QDateTime kNow(QDate(2026, 3, 14), QTime(9, 30));

std::vector<std::string> paths(const std::vector<bn::EntryPtr>& entries)
{
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e->path);
    return out;
}

// The default minimum is 104857600 bytes, which is 100 × 1024 × 1024, except for downloads, where
// it is 0 and 0 is also the first choice offered. Only the applications review offers -1 days, and
// it starts there.
TEST(LibraryReview, FiltersStartAtEachReviewsDefaultAndChangingOneClearsTheSelection)
{
    struct Case {
        DesktopLibraryCategory category;
        bool downloads;
        std::int64_t minimum;
        int days;
        std::vector<int> chips;
    };
    const Case cases[] = {
        {DesktopLibraryCategory::Large, false, 104857600, 30, {30, 90, 365, 0}},
        {DesktopLibraryCategory::Large, true, 0, 30, {30, 90, 365, 0}},
        {DesktopLibraryCategory::Inactive, false, 104857600, 30, {30, 90, 365, 0}},
        {DesktopLibraryCategory::Apps, false, 104857600, -1, {30, 90, 365, 0, -1}},
    };
    for (const Case& c : cases) {
        LibraryReview review(c.category, c.downloads);
        EXPECT_EQ(review.minimumBytes(), c.minimum);
        EXPECT_EQ(review.days(), c.days);
        EXPECT_EQ(review.dayChoices(), c.chips);
        EXPECT_EQ(review.minimumChoices().front() == 0, c.downloads);
        // A path can be ticked before the review has seen any scan, so "/x" needs no entry behind
        // it.
        review.setSelected("/x", true);
        review.setDays(90);
        EXPECT_TRUE(review.selected().empty());
        review.setSelected("/x", true);
        // In the downloads case the minimum is already 0, so setting a filter to the value it has
        // clears the selection too.
        review.setMinimumBytes(0);
        EXPECT_TRUE(review.selected().empty());
    }
}

TEST(LibraryReview, VisibleListIsLargestFirstAndCutsTheSelection)
{
    // A shift by 20 turns MiB into bytes. The largest size here, 900 << 20, is 943718400 and still
    // fits an int.
    const auto small = libraryEntry("small", 200 << 20), big = libraryEntry("big", 900 << 20);
    const auto tiny = libraryEntry("tiny", 5);
    const auto download = changed(libraryEntry("setup.iso", 300 << 20), [](auto& e) { e.area = "downloads"; });
    auto scan = libraryScan({small, tiny, big, download});
    LibraryReview large(DesktopLibraryCategory::Large, false);
    // The 5-byte file falls under the 100 MiB default. The download is listed by its size between
    // the other two, since this review does not leave out the downloads area.
    EXPECT_EQ(paths(large.visible(scan, kNow)), (std::vector<std::string>{big->path, download->path, small->path}));

    LibraryReview downloads(DesktopLibraryCategory::Large, true);
    EXPECT_EQ(paths(downloads.visible(scan, kNow)), std::vector<std::string>{download->path});

    large.setSelected(small->path, true);
    large.setSelected(big->path, true);
    auto rescanned = libraryScan({big, tiny});
    // Called for its side effect: small is not in the new scan, so building the list drops it from
    // the selection, while big stays ticked.
    large.visible(rescanned, kNow);
    EXPECT_EQ(large.selected(), std::vector<std::string>{big->path});
    EXPECT_EQ(large.selectedBytes(rescanned, kNow), 900 << 20);
}

// An item copied or restored here lately (created within the days, opened
// and modified before them) is not inactive, and the age reviews count it
// so that their empty list can say why.
TEST(LibraryReview, AgeReviewsCountWhatTheyLeaveOutOnlyForARecentCreation)
{
    // lately is two days before kNow, inside the 30 days used below, and old is more than a year
    // before it.
    const QDateTime old(QDate(2025, 1, 1), QTime(8, 0)), lately = kNow.addDays(-2);
    // Every entry made here was last opened long ago, so only its creation and modification dates
    // can make it recent.
    const auto aged = [&](const char* name, QDateTime created, QDateTime modified, bool app, const char* area) {
        return changed(libraryEntry(name, 10), [&](auto& e) {
            e.created = created;
            e.modified = modified;
            e.opened = old;
            e.app = app;
            e.area = area;
        });
    };
    const auto scan =
        libraryScan({aged("untouched", old, old, false, "files"), aged("copied", lately, old, false, "files"),
                     aged("edited", lately, lately, false, "files"), aged("fetched", lately, old, false, "downloads"),
                     aged("Tool.AppImage", lately, old, true, "files"),
                     changed(libraryEntry("never-opened", 10), [&](auto& e) { e.created = lately; })});
    struct Case {
        DesktopLibraryCategory category;
        bool downloads;
        int days;
        std::size_t listed;
        std::int64_t leftOut;
    };
    // At 30 days only "untouched" is listed. "copied" and "fetched" are counted as left out
    // because their creation alone is recent; "edited" is not counted, since its recent
    // modification would keep it off the list anyway.
    const Case cases[] = {
        {DesktopLibraryCategory::Inactive, false, 30, 1, 2},  // copied, fetched
        {DesktopLibraryCategory::Inactive, true, 30, 0, 1},   // fetched
        {DesktopLibraryCategory::Inactive, false, 0, 1, 0},   // unknown history: no age applies
        {DesktopLibraryCategory::Apps, false, 30, 0, 1},
        {DesktopLibraryCategory::Apps, false, -1, 1, 0},  // every application is listed
        {DesktopLibraryCategory::Large, false, 30, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << bn::label(c.category) << " downloads " << c.downloads << " days " << c.days);
        LibraryReview review(c.category, c.downloads);
        review.setDays(c.days);
        // The entries are 10 bytes each, so a default minimum of 100 MiB would hide them whatever
        // their age.
        review.setMinimumBytes(0);
        EXPECT_EQ(review.visible(scan, kNow).size(), c.listed);
        // lists() gives what visible() has just built, so the call above has to come first.
        EXPECT_EQ(review.lists()->createdLately, c.leftOut);
    }
}

TEST(LibraryReview, KeptCopiesAreChosenByTheUserOrByTheRule)
{
    const QDateTime early(QDate(2024, 1, 1), QTime(8, 0));
    const auto a = libraryEntry("a", 4), b = changed(libraryEntry("b", 4), [&](auto&e) { e.created = early; });
    const auto c = libraryEntry("c", 4);
    // This file cannot be moved to the trash, which puts it ahead of any creation date when the
    // rule picks the copy to keep.
    const auto locked = changed(libraryEntry("z-locked", 4), [](auto& e) { e.canTrash = false; });
    auto scan = libraryScan({a, b, c, locked}, {{a->path, b->path, c->path}, {c->path, locked->path}}, true);
    LibraryReview review(DesktopLibraryCategory::Duplicates, false);

    const auto& rows = review.duplicateRows(scan);
    // Two headings, three rows for the first group and two for the second make seven; c has a row
    // in each group.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].heading, "Matching files · 3");
    EXPECT_EQ(review.keeperOf(scan, a->path), b->path) << "the earliest created";
    EXPECT_EQ(review.keeperOf(scan, locked->path), locked->path) << "one that cannot be removed comes first";
    EXPECT_FALSE(review.selectable(scan, *b));

    // Choosing a keeper unticks it and frees the former one.
    review.setSelected(a->path, true);
    review.chooseKeeper(scan, a->path);
    EXPECT_FALSE(review.isSelected(a->path));
    EXPECT_FALSE(review.selectable(scan, *a));
    EXPECT_TRUE(review.selectable(scan, *b));
    // Row 0 is the heading, so row 1 is a, the keeper just chosen.
    EXPECT_TRUE(review.duplicateRows(scan)[1].keeper);

    // After a rescan the chosen keeper left its group: the rule decides again.
    auto rescanned = libraryScan({a, b, c}, {{a->path, b->path, c->path}}, true);
    // The chosen a is still in this group, so the choice outlasts the rescan even though b was
    // created earlier.
    EXPECT_EQ(review.keeperOf(rescanned, c->path), a->path);
    rescanned = libraryScan({a, b, c}, {{a->path, b->path, c->path}}, true);
    rescanned = libraryScan({a, b, c}, {{c->path, b->path}}, true);
    // Now a is in no group, so its choice no longer applies and b, the earliest created of the
    // two, is kept again.
    EXPECT_EQ(review.keeperOf(rescanned, c->path), b->path);
}

// The groups that free the most are listed first; a kept copy chosen in a
// group listed later marks that group's rows only.
TEST(LibraryReview, DuplicateGroupsAreListedByWhatTheyFree)
{
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4);
    const auto x = libraryEntry("x", 1000), y = libraryEntry("y", 1000), z = libraryEntry("z", 1000);
    // Keeping one copy frees 2 × 1000 bytes in the second group but only 4 in the first, so the
    // listing turns the scan's order round.
    auto scan = libraryScan({a, b, x, y, z}, {{a->path, b->path}, {x->path, y->path, z->path}}, true);
    LibraryReview review(DesktopLibraryCategory::Duplicates, false);
    // Flattens the rows to text: a row without an entry is a heading, any other shows its path.
    const auto rowsNow = [&] {
        std::vector<std::string> out;
        for (const auto& row : review.duplicateRows(scan))
            out.push_back(row.entry ? row.entry->path : row.heading.toStdString());
        return out;
    };
    EXPECT_EQ(rowsNow(), (std::vector<std::string>{"Matching files · 3", x->path, y->path, z->path,
                                                   "Matching files · 2", a->path, b->path}));
    // Picks whichever of the two is not kept at the moment, so that chooseKeeper makes a real
    // change whatever the rule decided.
    const std::string other = review.keeperOf(scan, a->path) == a->path ? b->path : a->path;
    review.chooseKeeper(scan, other);
    for (const auto& row : review.duplicateRows(scan)) {
        if (row.entry) {
            // Exactly one row in each group may be marked: the new choice in the a and b group,
            // and the untouched automatic keeper among x, y and z.
            EXPECT_EQ(row.keeper, row.entry->path == other || row.entry->path == review.keeperOf(scan, x->path))
                << row.entry->path;
        }
    }
}

TEST(LibraryReview, SelectExtrasStopsAtAThousand)
{
    std::vector<bn::EntryPtr> entries;
    std::vector<bn::DuplicateGroup> groups;
    for (int g = 0; g < 500; ++g) {
        bn::DuplicateGroup group;
        for (int k = 0; k < 4; ++k) {  // one kept, three extra: 1,500 extras in all
            entries.push_back(libraryEntry("g" + std::to_string(g) + "-" + std::to_string(k), 10 + g));
            group.push_back(entries.back()->path);
        }
        groups.push_back(group);
    }
    auto scan = libraryScan(entries, groups, true);
    LibraryReview review(DesktopLibraryCategory::Duplicates, false);
    review.selectExtras(scan);
    EXPECT_EQ(review.selected().size(), 1000u);
    // Reaching the limit must not cost a group its last copy: no ticked path may be the one that
    // its group keeps.
    for (const auto& path : review.selected())
        EXPECT_NE(review.keeperOf(scan, path), path);
    // Exactly 1,000 items is still allowed, so a selection made by selectExtras is never too large
    // for a plan by itself.
    auto plan = review.plan(scan, kNow);
    EXPECT_TRUE(plan.refusal.isEmpty());
    EXPECT_EQ(plan.chosen.size(), 1000u);
}

TEST(LibraryReview, PlanRefusesTooManyAndLetsGoOfItemsThatCanNoLongerBeRemoved)
{
    std::vector<bn::EntryPtr> entries;
    // At 200 MiB each file passes the default minimum, so all 1,001 are listed and can be ticked,
    // one more than a plan accepts.
    for (int i = 0; i < 1001; ++i)
        entries.push_back(libraryEntry("f" + std::to_string(i), 200 << 20));
    LibraryReview review(DesktopLibraryCategory::Large, false);
    auto scan = libraryScan(entries);
    for (const auto& e : review.visible(scan, kNow))
        review.setSelected(e->path, true);
    EXPECT_EQ(review.plan(scan, kNow).refusal, "Select up to 1,000 items per cleanup.");

    // A rescan made one entry untrashable: it is let go, the rest go ahead.
    entries[0] = changed(entries[0], [](auto& e) { e.canTrash = false; });
    auto rescanned = libraryScan(entries);
    // plan() first drops what can no longer be removed and only then counts: 1,001 ticked less one
    // leaves 1,000, which is within the limit. The drop also changes the review's own selection,
    // as the last check shows.
    auto plan = review.plan(rescanned, kNow);
    EXPECT_TRUE(plan.refusal.isEmpty());
    EXPECT_EQ(plan.chosen.size(), 1000u);
    EXPECT_FALSE(review.isSelected(entries[0]->path));
}

TEST(LibraryReview, AFileInTwoGroupsIsNeverTickableWhileItIsAKeptCopy)
{
    // c is the earliest of {a, b, c} and so its kept copy; d is the earliest
    // of {c, d}. A saved index may hold c in both groups.
    const QDateTime first(QDate(2023, 1, 1), QTime(8, 0)), second(QDate(2024, 1, 1), QTime(8, 0));
    // Both keep the creation date that libraryEntry gives them, which is later than those set for
    // c and d.
    const auto a = libraryEntry("a", 4), b = libraryEntry("b", 4);
    const auto c = changed(libraryEntry("c", 4), [&](auto& e) { e.created = second; });
    const auto d = changed(libraryEntry("d", 4), [&](auto& e) { e.created = first; });
    auto scan = libraryScan({a, b, c, d}, {{a->path, b->path, c->path}, {c->path, d->path}}, true);
    LibraryReview review(DesktopLibraryCategory::Duplicates, false);

    const auto& rows = review.duplicateRows(scan);
    std::vector<std::pair<std::string, bool>> shown;
    for (const auto& row : rows)
        shown.emplace_back(row.entry ? row.entry->name : "heading", row.keeper);
    // The keeper mark belongs to a row and not to a file: c is marked in the first group but not
    // in the second, where d was created earlier.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, bool>>{{"heading", false},
                                                                {"a", false},
                                                                {"b", false},
                                                                {"c", true},
                                                                {"heading", false},
                                                                {"c", false},
                                                                {"d", true}}));
    EXPECT_EQ(paths(review.visible(scan, kNow)).size(), 4u) << "each file listed once";
    EXPECT_FALSE(review.selectable(scan, *c)) << "kept in its first group";
    // c is an extra in the second group, yet it is left unticked because the first group keeps it,
    // and d is the second group's keeper. That leaves a and b.
    review.selectExtras(scan);
    EXPECT_EQ(review.selected(), (std::vector<std::string>{a->path, b->path}));

    // Keeping a in the first group frees c there; keeping c again keeps it in both.
    review.chooseKeeper(scan, a->path);
    EXPECT_TRUE(review.selectable(scan, *c));
    // a was ticked by selectExtras; becoming the keeper takes it out of the selection.
    EXPECT_FALSE(review.isSelected(a->path));
    // The choice applies to every group that holds c, so it takes over from a in the first and
    // from d in the second.
    review.chooseKeeper(scan, c->path);
    EXPECT_FALSE(review.selectable(scan, *c));
    EXPECT_TRUE(review.selectable(scan, *d)) << "no longer kept";
    // With rows numbered from 0, the second heading is row 4, so c is row 5 and d is row 6.
    EXPECT_TRUE(review.duplicateRows(scan)[5].keeper);
    EXPECT_FALSE(review.duplicateRows(scan)[6].keeper);
}

TEST(LibraryReview, ListsBuiltElsewhereAreTakenOnlyForTheFiltersInForce)
{
    const auto big = libraryEntry("big", 900 << 20), mid = libraryEntry("mid", 200 << 20);
    auto scan = libraryScan({mid, big});
    LibraryReview review(DesktopLibraryCategory::Large, false);
    EXPECT_FALSE(review.holds(scan));

    // Built for 100 MiB, but the filter moved to 500 MiB meanwhile: not taken.
    auto stale = LibraryReview::build(review.inputs(scan, kNow));
    review.setMinimumBytes(500 << 20);
    review.adopt(stale);
    EXPECT_FALSE(review.holds(scan));
    // A refused adopt leaves nothing behind, so there are still no lists at all rather than
    // outdated ones.
    EXPECT_EQ(review.lists(), nullptr);

    auto lists = LibraryReview::build(review.inputs(scan, kNow));
    // At 500 MiB the 200 MiB file is not listed, but setSelected does not check that.
    review.setSelected(mid->path, true);  // no longer listed: cut when the lists are taken
    review.adopt(lists);
    EXPECT_TRUE(review.holds(scan));
    EXPECT_EQ(paths(review.lists()->visible), std::vector<std::string>{big->path});
    EXPECT_EQ(review.lists()->visibleBytes, 900 << 20);
    EXPECT_TRUE(review.selected().empty());

    // A keeper chosen while lists were being built survives their arrival.
    const auto x = libraryEntry("x", 4), y = libraryEntry("y", 4);
    auto pair = libraryScan({x, y}, {{x->path, y->path}}, true);
    LibraryReview duplicates(DesktopLibraryCategory::Duplicates, false);
    auto pendingLists = LibraryReview::build(duplicates.inputs(pair, kNow));
    // keepers has one path for each group, so with a single group index 0 is the copy the rule
    // picked.
    const std::string automatic = pendingLists->keepers.at(0);
    const std::string other = automatic == x->path ? y->path : x->path;
    duplicates.chooseKeeper(pair, other);
    // The filters have not moved, so these lists are taken, although they were built with the
    // automatic keeper. The user's choice is then applied over them, for isKept as well as
    // keeperOf.
    duplicates.adopt(pendingLists);
    EXPECT_EQ(duplicates.keeperOf(pair, x->path), other);
    EXPECT_TRUE(duplicates.isKept(other));
    EXPECT_FALSE(duplicates.isKept(automatic));
}

}  // namespace
