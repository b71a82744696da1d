// Exact duplicates: pre-groups, grouping by size and digest, the order in a
// group and the two selection functions.
#include <gtest/gtest.h>

#include "app/features/photo_duplicates/domain/ExactDuplicates.h"
#include "tests/phone/media_builders.h"
#include "tests/support/TestSupport.h"

namespace {

using bntest::photoItem;
using bntest::with;

// Joins the uris in group order, so one string comparison checks both the members and their
// sequence.
QString uris(const bn::MediaItems& group)
{
    QStringList out;
    for (const auto& i : group)
        out << i.uri;
    return out.join(u',');
}

// Runs the search with digests from a table. A uri missing from the table gets no digest, as if
// the file could not be read. Since every lookup is answered at once and nothing cancels, the
// future is ready on return. The optional counter tells how many items were looked up.
bn::MediaGroups find(const bn::MediaItems& items, const QHash<QString, QString>& digests, int* lookups = nullptr)
{
    auto future = bn::findDuplicates(
        items, [] { return false; },
        [&](const bn::MediaItem& item) {
            if (lookups)
                ++*lookups;
            return bn::Future<std::optional<QString>>::ready(
                digests.contains(item.uri) ? std::optional(digests[item.uri]) : std::nullopt);
        },
        {});
    EXPECT_TRUE(future.isReady());
    return future.result()->value();
}

TEST(ExactDuplicates, GroupsBySizeAndDigest)
{
    // a, b and c share a size but c has another digest, so a and b remain. d and e share a digest
    // but differ in size, 10 against 11, so they are not looked up at all; neither is the photo
    // whose size nobody shares.
    const bn::MediaItems items = {photoItem("a", 2'000'000), photoItem("b", 2'000'000), photoItem("c", 2'000'000),
                                  photoItem("d", 10),        photoItem("e", 11),        photoItem("lonely", 5)};
    int lookups = 0;
    const auto groups = find(items, {{"a", "x"}, {"b", "x"}, {"c", "y"}, {"d", "z"}, {"e", "z"}}, &lookups);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(uris(groups[0]), QStringLiteral("a,b"));
    EXPECT_EQ(lookups, 3) << "only sizes shared with another photo are looked up";
}

TEST(ExactDuplicates, OldestFirstThenUri)
{
    // The third argument is the date. In the first group x and y tie at 100 and are ordered by
    // uri, then z follows at 300.
    const bn::MediaItems items = {photoItem("z", 7, 300), photoItem("y", 7, 100), photoItem("x", 7, 100),
                                  photoItem("w", 9, 50), photoItem("v", 9, 0)};
    const auto groups = find(items, {{"z", "d"}, {"y", "d"}, {"x", "d"}, {"w", "e"}, {"v", "e"}});
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(uris(groups[0]), QStringLiteral("x,y,z"));
    EXPECT_EQ(uris(groups[1]), QStringLiteral("v,w")) << "an unknown date (0) sorts first";
}

TEST(ExactDuplicates, CandidatesAndPreGroups)
{
    const auto document = with(photoItem("doc", 7), [](auto& i) { i.isDocument = true; });
    const auto compound = with(photoItem("live", 7), [](auto& i) { i.exactComparable = false; });
    const auto empty = photoItem("empty", 0);
    EXPECT_FALSE(bn::isDuplicateCandidate(document));
    EXPECT_FALSE(bn::isDuplicateCandidate(compound));
    EXPECT_FALSE(bn::isDuplicateCandidate(empty));
    // A size of 0 rules an item out when the size is known. Here it is merely unknown, so the item
    // may still have a copy.
    EXPECT_TRUE(bn::isDuplicateCandidate(with(photoItem("unknown", 0), [](auto& i) { i.sizeKnown = false; })));

    // Every size known: by size.
    EXPECT_EQ(bn::duplicatePreGroups({photoItem("a", 7), photoItem("b", 7), photoItem("c", 8), document}).size(), 1u);
    // One size unknown and one width 0: one pre-group of every candidate.
    const bn::MediaItems mixed = {with(photoItem("a", 7), [](auto& i) { i.sizeKnown = false; }),
                                  with(photoItem("b", 9), [](auto& i) { i.width = 0; }), photoItem("c", 11)};
    // With neither sizes nor dimensions complete, there is no key that can separate the items, so
    // a, b and c go together despite their different sizes.
    const auto all = bn::duplicatePreGroups(mixed);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(uris(all[0]), QStringLiteral("a,b,c"));
    // Sizes unknown, dimensions known: by dimensions.
    const bn::MediaItems dims = {with(photoItem("a", 7), [](auto& i) { i.sizeKnown = false; }), photoItem("b", 9),
                                 with(photoItem("c", 11), [](auto& i) { i.width = 80; })};
    const auto byDims = bn::duplicatePreGroups(dims);
    ASSERT_EQ(byDims.size(), 1u);
    EXPECT_EQ(uris(byDims[0]), QStringLiteral("a,b"));
}

TEST(ExactDuplicates, Selections)
{
    const bn::MediaItems group = {photoItem("first"), photoItem("second"),
                                  with(photoItem("locked"), [](auto& i) { i.canDelete = false; }), photoItem("third")};
    // The first item is the copy to keep, and the locked one cannot be deleted, so two of the four
    // are suggested.
    EXPECT_EQ(bn::suggestedDuplicateSelection({group}, {}), (QSet<QString>{"second", "third"}));
    EXPECT_EQ(bn::suggestedDuplicateSelection({group}, {"first"}), (QSet<QString>{"second", "third"}))
        << "with the first protected, every other deletable copy";
    // Protecting the second item makes it the copy that is kept, so the first becomes a
    // suggestion.
    EXPECT_EQ(bn::suggestedDuplicateSelection({group}, {"second"}), (QSet<QString>{"first", "third"}));

    // The first item is taken out of the selection because it is the one to keep, x from outside
    // the group stays, and the deletable extras are appended in group order.
    EXPECT_EQ(bn::selectGroupExtras(group, {"first", "x"}, {}), (QStringList{"x", "second", "third"}));
    EXPECT_EQ(bn::selectGroupExtras(group, {}, {"first"}), (QStringList{"second", "third"}));
    EXPECT_EQ(bn::selectGroupExtras({}, {"a"}, {}), QStringList{"a"});
    QStringList full;
    for (int i = 0; i < 499; ++i)
        full << QStringLiteral("u%1").arg(i);
    // The group would add second and third to the 499 already selected, giving 501; the selection
    // stops at 500, the most a deletion accepts.
    EXPECT_EQ(bn::selectGroupExtras(group, full, {}).size(), 500);
}

TEST(ExactDuplicates, CancelEndsTheSearch)
{
    bool cancel = false;
    // The lookup stays open, so the search is waiting for a digest when the flag is set. It has to
    // notice the cancellation once the digest arrives.
    bn::Promise<std::optional<QString>> pending;
    auto future = bn::findDuplicates(
        {photoItem("a", 7), photoItem("b", 7)}, [&] { return cancel; },
        [&](const bn::MediaItem&) { return pending.future(); }, {});
    cancel = true;
    pending.complete(std::optional<QString>(QStringLiteral("d")));
    ASSERT_TRUE(future.isReady());
    // Cancellation is an error of its own kind, not an empty list of groups.
    EXPECT_TRUE(bn::isScanCancelled(future.result()->error()));
}

}  // namespace
