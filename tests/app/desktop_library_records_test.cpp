// The desktop library records: what the host writes reads back unchanged,
// the validation texts, the derived scans, categories and counts.
#include <gtest/gtest.h>

#include "app/features/file_library/domain/DesktopLibraryScan.h"
#include "protocol/LibraryEntry.h"

namespace {

using bn::DesktopFileEntry;
using bn::DesktopLibraryScan;
using engine::List;
using engine::Map;
using engine::Value;

// One day in milliseconds: 24 * 60 * 60 * 1000 = 86,400,000.
constexpr std::int64_t kDay = 86400000;
// A fixed clock, so that ages and cutoffs do not depend on the day the tests run.
const std::int64_t kNow = 1'700'000'000'000;

// Builds a valid entry that the tests then spoil or vary one field at a time. The path lies below
// the root, the dates are 100 days before kNow, and "opened" is left unset.
protocol::LibraryEntry hostEntry(const std::string& name, bool app = false)
{
    protocol::LibraryEntry e;
    e.root = "/h";
    e.path = "/h/Documents/" + name;
    e.name = name;
    e.bytes = 10;
    e.identity = e.stamp = "1:2:10:3:4:5:6";
    // Made from the name, so entries with different names count as different files.
    e.fileId = "1:" + name;
    e.created = e.modified = kNow - 100 * kDay;
    e.app = app;
    e.canTrash = true;
    return e;
}

// Returns a copy of the map with one key replaced, or removed when the value is null. A replaced
// key moves to the end, and the map passed in keeps its contents.
Value with(Value map, const char* key, Value value)
{
    Map out;
    for (const auto& [k, v] : *map.asMap())
        if (*k.asString() != key)
            out.emplace_back(k, v);
    if (!value.isNull())
        out.emplace_back(key, value);
    return Value(std::move(out));
}

// Gives the validation message, or an empty string when the entry is accepted, which is how the
// tables below mark a valid value.
std::string errorOf(const Value& map)
{
    const auto entry = DesktopFileEntry::fromMap(map);
    return entry ? "" : entry.error().message.toStdString();
}

TEST(DesktopLibraryRecords, WhatTheHostWritesReadsBackUnchanged)
{
    // One entry has an opening time and the others have none, so both forms go through the round
    // trip.
    protocol::LibraryEntry opened = hostEntry("a");
    opened.opened = kNow - kDay;
    opened.area = "downloads";
    protocol::LibraryScanDocument document;
    document.entries = {opened.toValue(), hostEntry("b").toValue(), hostEntry("c.app", true).toValue()};
    document.groups = {{opened.path, hostEntry("b").path}};
    document.scannedAt = kNow;
    document.skipped = 3;
    document.complete = true;
    const auto scan = DesktopLibraryScan::fromMap(document.toValue());
    ASSERT_TRUE(scan) << scan.error().message.toStdString();
    // The whole documents are compared, so a key lost, added or changed on the way would fail
    // here.
    EXPECT_EQ(scan->toJson(), document.toValue());
    EXPECT_EQ(scan->entries()[1]->toJson(), hostEntry("b").toValue());  // no "opened" when unknown
}

TEST(DesktopLibraryRecords, EntryRules)
{
    const Value good = hostEntry("a").toValue();
    struct Case {
        const char* key;
        Value value;
        std::string error;
    } cases[] = {
        {"path", "/h", "Invalid desktop entry"},
        {"path", "/h2/x", "Invalid desktop entry"},
        {"bytes", -1, "Invalid desktop entry"},
        {"bytes", 0, ""},
        {"links", 0, "Invalid desktop entry"},
        {"identity", "", "Invalid desktop entry"},
        {"fileId", "", "Invalid desktop entry"},
        {"created", Value::integer(8'640'000'000'000'001), "Invalid desktop entry"},
        {"bytes", 2.9, ""},
        {"bytes", std::nan(""), "Desktop entry \"bytes\" must be a number"},
        {"bytes", 1e300, "Desktop entry \"bytes\" must be a number"},
        {"root", 5, "Desktop entry \"root\" must be text"},
        {"area", 5, "Desktop entry \"area\" must be text"},
    };
    // Each row changes one field of a valid entry. "/h" is the root itself and "/h2/x" merely
    // starts with the same letters, so neither lies below "/h". Zero bytes are allowed but -1 is
    // not. A number that is not finite or is far too large gets the "must be a number" text, not
    // the general one.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(with(good, c.key, c.value)), c.error) << c.key;
    EXPECT_EQ(errorOf(with(good, "name", Value())), "Desktop entry \"name\" must be text");

    // Missing "links" and "area" take the defaults 1 and "files". The text "true" is not a
    // boolean, so "canTrash" reads as false instead of failing the entry.
    const auto bare =
        DesktopFileEntry::fromMap(with(with(with(good, "links", Value()), "area", Value()), "canTrash", "true"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->links, 1);
    EXPECT_EQ(bare->area, "files");
    EXPECT_FALSE(bare->canTrash);
    EXPECT_FALSE(bare->opened);
    // Fractions are cut off, not rounded: 2.9 becomes 2.
    EXPECT_EQ(DesktopFileEntry::fromMap(with(good, "bytes", 2.9))->bytes, 2);
}

TEST(DesktopLibraryRecords, ScanRules)
{
    const Value a = hostEntry("a").toValue(), b = hostEntry("b").toValue();
    // The groups key is added just when a value is given, so the default also covers documents
    // that have none.
    const auto doc = [](List entries, Value groups = Value()) {
        Map map{{"version", 1}, {"entries", std::move(entries)}, {"scannedAt", Value::integer(kNow)}};
        if (!groups.isNull())
            map.emplace_back("groups", groups);
        return Value(std::move(map));
    };
    const auto error = [](const Value& v) {
        const auto s = DesktopLibraryScan::fromMap(v);
        return s ? std::string() : s.error().message.toStdString();
    };
    EXPECT_EQ(error(with(doc({a}), "version", "1")), "Invalid library index");
    // The list repeats one entry 100,001 times, yet the message is about the index and not about a
    // repeated entry, so the size is checked first.
    EXPECT_EQ(error(doc(List(100001, a))), "Invalid library index");
    EXPECT_EQ(error(doc({a, a})), "Repeated library entry");
    // One bad entry fails the whole document, and the entry's own message is passed on.
    EXPECT_EQ(error(doc({a, with(b, "bytes", -1)})), "Invalid desktop entry");

    const std::string pa = hostEntry("a").path, pb = hostEntry("b").path;
    // Repeats within a group are dropped, so {a, a, b} becomes {a, b}. In the second group "/x" is
    // not an entry of the scan, which leaves fewer than two files, and the group goes.
    const auto scan = DesktopLibraryScan::fromMap(doc({a, b}, Value(List{List{pa, pa, pb}, List{pa, "/x"}})));
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->groups(), (std::vector<bn::DuplicateGroup>{{pa, pb}}));
    // Keys the document does not have read as nothing skipped and not complete.
    EXPECT_EQ(scan->skipped(), 0);
    EXPECT_FALSE(scan->complete());
}

TEST(DesktopLibraryRecords, MergeWithoutAndCounts)
{
    // Builds entries through the same reading step as real data, with the stamp and root open to
    // change, since those decide whether a file may stay in its group.
    auto entry = [](const std::string& name, const std::string& stamp = "s", bool app = false,
                    std::string root = "/h") {
        protocol::LibraryEntry e = hostEntry(name, app);
        e.stamp = stamp;
        e.root = root;
        return std::make_shared<const DesktopFileEntry>(DesktopFileEntry::fromMap(e.toValue()).value());
    };
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNow);
    const std::string p = "/h/Documents/";
    const DesktopLibraryScan previous({entry("a"), entry("b"), entry("c"), entry("d"), entry("x.app", "s", true)},
                                      {{p + "a", p + "b"}, {p + "c", p + "d"}}, now, true, true, 0);

    // An app that changed keeps the flag; a file whose stamp changed leaves its group.
    const DesktopLibraryScan appOnly = previous.refreshed(DesktopLibraryScan(
        {entry("a"), entry("b"), entry("c"), entry("d"), entry("x.app", "t", true)}, {}, now, false, true, 0));
    EXPECT_TRUE(appOnly.duplicatesChecked());
    EXPECT_EQ(appOnly.groups().size(), 2u);
    // Here "a" has a new stamp and "d" has just a new root. Each leaves its group, both pairs are
    // down to one file, and so both groups go, along with the compared flag.
    const DesktopLibraryScan changed = previous.refreshed(DesktopLibraryScan(
        {entry("a", "t"), entry("b"), entry("c"), entry("d", "s", false, "/h/Documents")}, {}, now, false, true, 0));
    EXPECT_FALSE(changed.duplicatesChecked());
    EXPECT_TRUE(changed.groups().empty());

    // Taking out "a" leaves "b" alone in its group, which is dropped; the other pair is untouched.
    const DesktopLibraryScan less = previous.without({p + "a"});
    EXPECT_EQ(less.entries().size(), 4u);
    EXPECT_EQ(less.groups(), (std::vector<bn::DuplicateGroup>{{p + "c", p + "d"}}));

    // The path lookup follows the entries of each derived scan, whichever
    // was built first.
    const auto next =
        std::make_shared<DesktopLibraryScan>(DesktopLibraryScan({entry("a"), entry("n")}, {}, now, false, true, 0));
    // These calls build the lookups before the copies below are made. A copy with new groups must
    // still find five paths, while a copy with new entries must find the two new ones and not an
    // inherited lookup.
    ASSERT_EQ(previous.byPath().size(), 5u);
    ASSERT_EQ(next->byPath().size(), 2u);
    EXPECT_EQ(less.byPath().count(p + "a"), 0u);
    EXPECT_EQ(previous.copy({.groups = std::vector<bn::DuplicateGroup>{}}).byPath().size(), 5u);
    EXPECT_EQ(previous.copy({.entries = next->entries()}).byPath().size(), 2u);
    // The entries come from the newer scan, so "n" appears and "b" is gone even though the older
    // scan had it.
    const DesktopLibraryScan merged = previous.refreshed(*next);
    EXPECT_EQ(merged.byPath().count(p + "n"), 1u);
    EXPECT_EQ(merged.byPath().count(p + "b"), 0u);

    const DesktopLibraryScan three({entry("a"), entry("b"), entry("c"), entry("d"), entry("e")},
                                   {{p + "a", p + "b"}, {p + "c", p + "d", p + "e"}}, now, true, true, 0);
    // Each group counts its files less the one to keep: (2 - 1) + (3 - 1) = 3.
    EXPECT_EQ(three.counts(now)[0], 3);
    EXPECT_EQ(three.counts(now)[3], 0);
    EXPECT_STREQ(bn::label(bn::DesktopLibraryCategory::Inactive), "Not opened recently");
}

TEST(DesktopLibraryRecords, InactiveAtTheCutoffAndInTheFuture)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(kNow);
    protocol::LibraryEntry e = hostEntry("a");
    // Created, modified and opened are moved together, so no newer date hides the result. Exactly
    // 30 days is not yet inactive; 31 days is.
    e.created = e.modified = kNow - 30 * kDay;
    e.opened = kNow - 30 * kDay;
    EXPECT_FALSE(DesktopFileEntry::fromMap(e.toValue())->inactive(30, now));
    e.created = e.modified = kNow - 31 * kDay;
    e.opened = kNow - 31 * kDay;
    EXPECT_TRUE(DesktopFileEntry::fromMap(e.toValue())->inactive(30, now));
    // An opening time ahead of the clock counts as recent use, although the other two dates are 31
    // days old.
    e.opened = kNow + kDay;
    EXPECT_FALSE(DesktopFileEntry::fromMap(e.toValue())->inactive(30, now));
}

}  // namespace
