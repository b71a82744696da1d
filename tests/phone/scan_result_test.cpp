// The scan result: derived values, the merge of a rescan, the cut after a
// deletion, the analysed copy and the saved form.
#include <gtest/gtest.h>

#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/domain/ScanResult.h"
#include "tests/phone/media_builders.h"

namespace {

using bntest::photoItem;
using bntest::videoItem;
using bntest::with;

// One flag sets both checks, so passing false with no groups gives a scan whose analysis has not
// run yet.
bn::ScanResultPtr result(bn::MediaItems items, bn::MediaGroups duplicates = {}, bn::MediaGroups similar = {},
                         bool checked = true)
{
    bn::ScanResult::Fields f;
    f.items = std::move(items);
    f.duplicates = std::move(duplicates);
    f.similarGroups = std::move(similar);
    f.duplicatesChecked = checked;
    f.similarChecked = checked;
    f.minimum = 5000;
    return bn::ScanResult::make(std::move(f));
}

// Keeps the item order, so comparing the lists checks order as well as content.
QStringList uris(const bn::MediaItems& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.uri;
    return out;
}

TEST(ScanResult, RefreshKeepsUnchangedGroups)
{
    const auto a = photoItem("a"), b = photoItem("b"), c = photoItem("c"), v = videoItem("v");
    const auto previous = result({a, b, c, v}, {{a, b}}, {{a, c}});
    // Only the video changed (and its size is now unknown).
    const auto changedVideo = with(videoItem("v"), [](auto& i) {
        i.revision = "r2";
        i.sizeKnown = false;
    });
    // The rescan brings no groups and no finished checks, so whatever the merged result has of
    // either must come from the previous one. No group holds the video, which is why its new
    // revision costs none of them.
    const auto fresh = result({a, b, c, changedVideo}, {}, {}, false);
    const auto merged = previous->refreshed(*fresh);
    EXPECT_TRUE(merged->duplicatesChecked());
    EXPECT_TRUE(merged->similarChecked());
    EXPECT_EQ(merged->duplicates().size(), 1u);
    EXPECT_EQ(merged->similar().size(), 1u);
    EXPECT_FALSE(merged->sizesChecked()) << "the changed video's size is unknown";
    // A refresh starts a new lineage, while without() and analyzed() keep the one they had.
    EXPECT_NE(merged->lineage(), previous->lineage());

    // Empty revisions: nothing is unchanged.
    const auto bare = [](bn::MediaItem i) { return with(i, [](auto& x) { x.revision.clear(); }); };
    // Without a revision nothing proves that a photo is still the same, so the groups are dropped
    // and both checks must run again, although the uris match.
    const auto old = result({bare(a), bare(b)}, {{bare(a), bare(b)}}, {{bare(a), bare(b)}});
    const auto rescanned = old->refreshed(*result({bare(a), bare(b)}, {}, {}, false));
    EXPECT_TRUE(rescanned->duplicates().empty());
    EXPECT_TRUE(rescanned->similar().empty());
    EXPECT_FALSE(rescanned->similarChecked());
    EXPECT_FALSE(rescanned->duplicatesChecked());
}

TEST(ScanResult, RefreshCarriesKnownSizes)
{
    const auto measured = photoItem("a", 4096);
    const auto unmeasured = with(photoItem("a", 0), [](auto& i) { i.sizeKnown = false; });
    // The rescan has no size for the photo, so the merge fills in the 4096 measured earlier.
    const auto merged = result({measured})->refreshed(*result({unmeasured}));
    EXPECT_EQ(merged->items()[0].size, 4096);
    EXPECT_TRUE(merged->items()[0].sizeKnown);
}

TEST(ScanResult, WithoutAnchorsAndFirstCopies)
{
    const auto a = photoItem("a"), b = photoItem("b"), c = photoItem("c");
    const auto r = result({a, b, c}, {{a, b, c}}, {{a, b, c}});
    // The deleted photo comes first in both groups. The similar group was built around it, so it
    // goes and the similar check is open again; b and c are still copies of each other, so the
    // duplicate group lives on with two members.
    const auto cut = r->without({"a"});
    EXPECT_TRUE(cut->similar().empty());
    EXPECT_FALSE(cut->similarChecked());
    ASSERT_EQ(cut->duplicates().size(), 1u);
    EXPECT_EQ(uris(cut->duplicates()[0]), (QStringList{"b", "c"}));
    EXPECT_EQ(cut->lineage(), r->lineage());
    EXPECT_EQ(uris(cut->items()), (QStringList{"b", "c"}));
}

TEST(ScanResult, AnalyzedAndBytes)
{
    // Its size is unknown too, so counting it would leave the total unknown instead of 10.
    const auto doc = with(photoItem("doc"), [](auto& i) {
        i.isDocument = true;
        i.sizeKnown = false;
    });
    bn::ScanResult::Fields f;
    f.items = {photoItem("a", 10), doc};
    f.skipped = 2;
    const auto r = bn::ScanResult::make(f);
    EXPECT_EQ(r->knownMediaBytes(), 10) << "documents never count";
    bn::ScanResult::Analysis analysis;
    analysis.extraSkipped = 3;
    const auto analysed = r->analyzed(analysis);
    // The skipped counts add up: 2 from the scan and 3 from the analysis.
    EXPECT_EQ(analysed->skipped(), 5);
    EXPECT_EQ(analysed->lineage(), r->lineage());
    EXPECT_NE(analysed, r);

    // A single photo of unknown size leaves no total at all, rather than one that is too low.
    const auto unknown = result({with(photoItem("u"), [](auto& i) { i.sizeKnown = false; })});
    EXPECT_FALSE(unknown->knownMediaBytes());
}

TEST(ScanResult, ReviewBytes)
{
    const auto first = photoItem("first", 6000), second = photoItem("second", 100), third = photoItem("third", 10);
    const auto shot = with(photoItem("shot", 1), [](auto& i) { i.screenshot = true; });
    // Above the minimum of 5000, but it cannot be deleted, so its 7000 bytes are missing from
    // every sum below.
    const auto locked = with(photoItem("locked", 7000), [](auto& i) { i.canDelete = false; });
    const auto r = result({first, second, third, shot, locked}, {{first, second, third}});
    // With nothing protected the group keeps its first copy: 100 and 10 from the other two, plus 1
    // for the screenshot, make 111.
    EXPECT_EQ(r->reviewBytes({}, 0), 100 + 10 + 1) << "the kept copy never counts, even when large";
    EXPECT_EQ(r->reviewBytes({"first"}, 0), 100 + 10 + 1);
    // Protecting the second copy makes it the one kept, so the first now counts: 6000 + 10 + 1 =
    // 6011.
    EXPECT_EQ(r->reviewBytes({"second"}, 0), 6000 + 10 + 1);
    // The protected screenshot loses its 1 byte and the third copy is kept, leaving 6100.
    EXPECT_EQ(r->reviewBytes({"shot", "third"}, 0), 6000 + 100)
        << "protected items never count; a group with one keeps it, not its first copy";
}

TEST(ScanResult, SavedFormKeepsKeyOrder)
{
    const auto r = result({photoItem("a")});
    // The walk below follows the stored key order; an object that sorted its keys would put
    // duplicates before items.
    const auto json = r->toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"items", "duplicates", "similar", "minimum", "skipped",
                                              "duplicatesChecked", "similarChecked", "sizesChecked"}));
    std::vector<std::string> itemKeys;
    for (const auto& [key, value] : json["items"][0].items())
        itemKeys.push_back(key);
    EXPECT_EQ(itemKeys.front(), "uri");
    EXPECT_EQ(itemKeys[6], "source");
    EXPECT_EQ(itemKeys.back(), "revision");

    // The two times differ, so scannedAt shows which one it was written from, in milliseconds.
    const bn::SavedScan saved{
        r, {true, true, true, false, {}}, QDateTime::fromMSecsSinceEpoch(1500), QDateTime::fromMSecsSinceEpoch(2500)};
    const auto wrapped = saved.toJson();
    EXPECT_EQ(wrapped.begin().key(), "version");
    EXPECT_EQ(wrapped["scannedAt"], 1500);
    // An empty selection version is still written, as an empty string.
    EXPECT_EQ(wrapped["access"]["selectionVersion"], "");

    bn::MemoryScanCache cache;
    ASSERT_TRUE(cache.save(saved).isReady());
    EXPECT_TRUE(cache.saved());
    cache.clear();
    EXPECT_FALSE(cache.saved());
    // Clearing a cache that is already empty succeeds as well.
    EXPECT_TRUE(cache.clear().result()->ok());
}

}  // namespace
