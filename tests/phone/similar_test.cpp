// Similar photos: the fingerprint, `resembles`, the BK-tree against a linear
// oracle and against the search written out plainly, the hash neighbours,
// the grouping rules and the analysis cache.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <optional>
#include <random>

#include "app/features/photo_similar/domain/AnalysisCache.h"
#include "app/features/photo_similar/domain/AnchorTree.h"
#include "app/features/photo_similar/domain/HashNeighbours.h"
#include "app/features/photo_similar/domain/SimilarPhotos.h"
#include "tests/phone/media_builders.h"
#include "tools/phonesim/src/PhotoFixture.h"

namespace {

using bn::VisualFingerprint;
using bntest::photoItem;
using bntest::with;

VisualFingerprint print(std::uint64_t hash, double red = 100, double contrast = 40, double aspect = 1)
{
    VisualFingerprint p;
    for (int i = 0; i < 8; ++i)
        p.rows[std::size_t(i)] = quint8(hash >> (8 * i));
    p.meanRed = red;
    p.meanGreen = 100;
    p.meanBlue = 100;
    p.contrast = contrast;
    p.aspect = aspect;
    return p;
}

TEST(VisualFingerprint, FromPixels)
{
    EXPECT_EQ(VisualFingerprint::fromPixels(QByteArray(287, '\0'), 1).error().message,
              QString::fromUtf8("Expected 9\u00d78 RGBA pixels"));
    // Each row falls from left to right: every bit set; two grey levels.
    QByteArray rgba;
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 9; ++col) {
            const char v = char(col == 0 ? 200 : 200 - col * 20);
            rgba.append(v).append(v).append(v).append(char(255));
        }
    const auto p = VisualFingerprint::fromPixels(rgba, 1.5);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(p->hash(), ~std::uint64_t(0));
    EXPECT_NEAR(p->meanRed, (200 + 180 + 160 + 140 + 120 + 100 + 80 + 60 + 40) / 9.0, 1e-9);
    EXPECT_GT(p->contrast, 12);
    EXPECT_DOUBLE_EQ(p->aspect, 1.5);
}

TEST(VisualFingerprint, DecodeMatchesTheBlocks)
{
    const QImage image = phonesim::patternPhoto(7, QSize(90, 80));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto decoded = VisualFingerprint::decode(png, photoItem("u"));
    ASSERT_TRUE(decoded);
    const QImage reduced = image.scaled(9, 8).convertToFormat(QImage::Format_RGBA8888);
    QByteArray pixels;
    for (int y = 0; y < 8; ++y)
        pixels.append(reinterpret_cast<const char*>(reduced.constScanLine(y)), 36);
    EXPECT_EQ(*decoded, *VisualFingerprint::fromPixels(pixels, 40.0 / 30.0));
    EXPECT_FALSE(VisualFingerprint::decode(QByteArray("junk"), photoItem("u")));
}

TEST(VisualFingerprint, Resembles)
{
    struct Case {
        const char* name;
        VisualFingerprint other;
        bool expected;
    };
    const VisualFingerprint anchor = print(0, 100, 40, 4.0 / 3.0);
    const Case cases[] = {
        {"identical", anchor, true},
        {"5 bits apart", print(0b11111, 100, 40, 4.0 / 3.0), true},
        {"6 bits apart", print(0b111111, 100, 40, 4.0 / 3.0), false},
        {"4:3 against 3:2", print(0, 100, 40, 1.5), false},
        {"4:3 against 1.30", print(0, 100, 40, 1.30), true},
        {"red 28 apart", print(0, 128, 40, 4.0 / 3.0), true},
        {"red 28.5 apart", print(0, 128.5, 40, 4.0 / 3.0), false},
        {"low contrast", print(0, 100, 11.9, 4.0 / 3.0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(anchor.resembles(c.other), c.expected) << c.name;
}

// The tree finds exactly the first anchor a linear scan in the tree's search
// order would accept: checked against a brute-force grouping on clustered data.
TEST(AnchorTree, AgreesWithLinearGrouping)
{
    std::mt19937_64 random(5);
    std::vector<VisualFingerprint> prints;
    for (int base = 0; base < 60; ++base) {
        const std::uint64_t hash = random();
        for (int k = 0; k < 8; ++k) {
            std::uint64_t flipped = hash;
            for (int f = 0; f < int(random() % 4); ++f)
                flipped ^= std::uint64_t(1) << (random() % 64);
            prints.push_back(print(flipped));
        }
    }
    std::shuffle(prints.begin(), prints.end(), random);
    bn::AnchorTree tree;
    std::vector<VisualFingerprint> anchors;
    for (const auto& p : prints) {
        const std::size_t got = tree.add(p);
        // Oracle: anchors that resemble p. The tree must pick one of them, or
        // make a new anchor exactly when there is none.
        std::vector<std::size_t> matches;
        for (std::size_t a = 0; a < anchors.size(); ++a)
            if (anchors[a].resembles(p))
                matches.push_back(a);
        if (matches.empty()) {
            EXPECT_EQ(got, anchors.size());
            anchors.push_back(p);
        } else {
            EXPECT_NE(std::find(matches.begin(), matches.end(), got), matches.end());
        }
    }
    EXPECT_EQ(tree.anchorCount(), anchors.size());
    EXPECT_LT(tree.distanceChecks(), prints.size() * anchors.size());
}

// The grouping as written out plainly: nodes with their anchors and an
// insertion-ordered list of (distance, child); the search pops the last node
// pushed and pushes every child within the limit of the distance.
class PlainAnchorTree {
public:
    std::size_t add(const VisualFingerprint& p, bool* ambiguous)
    {
        std::vector<std::size_t> matching;
        for (std::size_t a = 0; a < anchors_.size(); ++a)
            if (anchors_[a].resembles(p))
                matching.push_back(a);
        *ambiguous = matching.size() > 1;
        if (auto found = find(p))
            return *found;
        anchors_.push_back(p);
        const std::size_t anchor = anchors_.size() - 1;
        if (nodes_.empty()) {
            nodes_.push_back({{anchor}, {}});
            return anchor;
        }
        std::size_t at = 0;
        for (;;) {
            const int d = bn::hammingDistance(p, anchors_[nodes_[at].anchors.front()]);
            if (d == 0) {
                nodes_[at].anchors.push_back(anchor);
                return anchor;
            }
            auto child = std::find_if(nodes_[at].children.begin(), nodes_[at].children.end(),
                                      [d](const auto& c) { return c.first == d; });
            if (child == nodes_[at].children.end()) {
                nodes_.push_back({{anchor}, {}});
                nodes_[at].children.emplace_back(d, nodes_.size() - 1);
                return anchor;
            }
            at = child->second;
        }
    }

private:
    struct Node {
        std::vector<std::size_t> anchors;
        std::vector<std::pair<int, std::size_t>> children;
    };
    std::optional<std::size_t> find(const VisualFingerprint& p) const
    {
        if (nodes_.empty())
            return std::nullopt;
        std::vector<std::size_t> stack{0};
        while (!stack.empty()) {
            const Node& node = nodes_[stack.back()];
            stack.pop_back();
            const int d = bn::hammingDistance(p, anchors_[node.anchors.front()]);
            if (d <= bn::kMaxHashDistance)
                for (std::size_t a : node.anchors)
                    if (anchors_[a].resembles(p))
                        return a;
            for (const auto& [distance, child] : node.children)
                if (std::abs(distance - d) <= bn::kMaxHashDistance)
                    stack.push_back(child);
        }
        return std::nullopt;
    }
    std::vector<VisualFingerprint> anchors_;
    std::vector<Node> nodes_;
};

// Where several anchors resemble a photo, the one the plain search meets
// first wins. Dense bursts with colour shifts make many such photos, equal
// hashes with different colours share nodes, and the flips land in every
// part of the hash.
TEST(AnchorTree, PicksWhatThePlainSearchPicks)
{
    std::mt19937_64 random(11);
    bn::AnchorTree tree;
    PlainAnchorTree plain;
    std::size_t ambiguous = 0;
    for (int burst = 0; burst < 150; ++burst) {
        const std::uint64_t base = random();
        for (int k = 0; k < 40; ++k) {
            std::uint64_t hash = base;
            for (int f = 0, flips = int(random() % 6); f < flips; ++f)
                hash ^= std::uint64_t(1) << (random() % 64);
            const VisualFingerprint p = print(hash, 100 + 20 * double(random() % 4));
            bool several = false;
            const std::size_t expected = plain.add(p, &several);
            ambiguous += several;
            ASSERT_EQ(tree.add(p), expected) << "burst " << burst << " photo " << k;
        }
    }
    EXPECT_GT(ambiguous, 1000u) << "the data must hold many photos with a choice to make";
}

// Every stored hash within 5 bits is reported once, whatever blocks the
// differing bits fall in; nothing farther is reported.
TEST(HashNeighbours, FindsExactlyTheHashesWithinTheLimit)
{
    std::mt19937_64 random(3);
    const std::uint64_t query = random();
    bn::HashNeighbours index;
    std::vector<std::uint64_t> stored;
    for (int i = 0; i < 4000; ++i) {
        std::uint64_t hash = query;
        for (int f = 0, flips = int(random() % 9); f < flips; ++f)
            hash ^= std::uint64_t(1) << (random() % 64);
        stored.push_back(i % 4 == 3 ? random() : hash);
        index.add(stored.back(), std::uint32_t(i));
    }
    std::vector<std::uint32_t> expected, found;
    for (std::size_t i = 0; i < stored.size(); ++i)
        if (bn::hammingDistance(query, stored[i]) <= bn::kMaxHashDistance)
            expected.push_back(std::uint32_t(i));
    index.within(query, [&](std::uint32_t id, int d) {
        EXPECT_EQ(d, bn::hammingDistance(query, stored[id]));
        found.push_back(id);
    });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

TEST(SimilarPhotos, GroupsAndExclusions)
{
    const auto a = photoItem("a"), b = photoItem("b"), c = photoItem("c"), blank = photoItem("blank");
    const auto shot = with(photoItem("shot"), [](auto& i) { i.screenshot = true; });
    const auto extra = photoItem("extra");
    const QHash<QString, VisualFingerprint> prints = {
        {"a", print(0)},    {"b", print(0b11)}, {"c", print(~std::uint64_t(0))}, {"blank", print(0, 100, 3)},
        {"shot", print(0)}, {"extra", print(0)}};
    QStringList asked;
    auto future = bn::findSimilarPhotos(
        {a, b, c, blank, shot, extra}, [] { return false; }, {{a, extra}},
        [&](const bn::MediaItem& item) {
            asked << item.uri;
            return bn::Future<std::optional<VisualFingerprint>>::ready(std::optional(prints.value(item.uri)));
        },
        {});
    ASSERT_TRUE(future.isReady());
    const auto groups = future.result()->value();
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 2u);
    EXPECT_EQ(groups[0][0].uri, QStringLiteral("a"));
    EXPECT_EQ(groups[0][1].uri, QStringLiteral("b"));
    EXPECT_EQ(asked, (QStringList{"a", "b", "c", "blank"})) << "screenshots and duplicate extras are never asked";

    // A similar group found before the duplicate check loses its extras after it.
    const auto stripped = bn::withoutDuplicateExtras({{a, b, extra}, {extra, c, b}}, {{a, extra}});
    ASSERT_EQ(stripped.size(), 1u);
    EXPECT_EQ(stripped[0].size(), 2u);
}

// Fingerprints are asked for ahead of the photo being placed and may come
// back in any order: the photos still join the tree in item order, so the
// groups (and which photo anchors each) are those of one lookup at a time,
// and no more than the window is ever waited for at once.
TEST(SimilarPhotos, LookupsAheadMayArriveInAnyOrder)
{
    using Print = std::optional<VisualFingerprint>;
    std::mt19937_64 random(11);
    std::vector<std::uint64_t> families(30);
    for (auto& family : families)
        family = random();
    bn::MediaItems items;
    QHash<QString, VisualFingerprint> prints;
    for (int i = 0; i < 400; ++i) {
        const QString uri = QStringLiteral("p%1").arg(i);
        items.push_back(photoItem(uri));
        // Up to 2 bits from the family's hash: a photo may resemble several
        // earlier ones, and the first in search order decides.
        const std::uint64_t flips = (1ull << (random() % 64)) | (i % 2 ? 1ull << (random() % 64) : 0);
        prints.insert(uri, print(families[std::size_t(i) % families.size()] ^ flips));
    }
    const auto uris = [](const bn::MediaGroups& groups) {
        std::vector<QStringList> out;
        for (const auto& group : groups) {
            QStringList members;
            for (const auto& item : group)
                members << item.uri;
            out.push_back(members);
        }
        return out;
    };
    const auto never = [] { return false; };
    auto inOrder = bn::findSimilarPhotos(
        items, never, {},
        [&](const bn::MediaItem& item) { return bn::Future<Print>::ready(Print(prints.value(item.uri))); }, {});
    ASSERT_TRUE(inOrder.isReady());
    const auto expected = uris(inOrder.result()->value());
    ASSERT_GT(expected.size(), 10u);

    std::vector<std::pair<QString, bn::Promise<Print>>> waiting;
    std::size_t mostWaiting = 0;
    auto outOfOrder = bn::findSimilarPhotos(items, never, {},
                                            [&](const bn::MediaItem& item) {
                                                waiting.emplace_back(item.uri, bn::Promise<Print>());
                                                mostWaiting = std::max(mostWaiting, waiting.size());
                                                return waiting.back().second.future();
                                            },
                                            {});
    while (!waiting.empty()) {  // the newest request is answered first
        auto [uri, promise] = waiting.back();
        waiting.pop_back();
        promise.complete(Print(prints.value(uri)));
    }
    ASSERT_TRUE(outOfOrder.isReady());
    EXPECT_EQ(uris(outOfOrder.result()->value()), expected);
    EXPECT_EQ(mostWaiting, bn::kLookupWindow);
}

TEST(AnalysisCache, KeysOnUriAndRevisionAndEvictsOldest)
{
    bn::AnalysisCache cache(2);
    const auto r1 = photoItem("a|b"), noRevision = with(photoItem("n"), [](auto&i) { i.revision.clear(); });
    const auto collide = with(photoItem("a"), [](auto& i) { i.revision = "b|r1"; });
    cache.put(r1, print(1));
    EXPECT_TRUE(cache.contains(r1));
    EXPECT_FALSE(cache.contains(collide)) << "(\"a|b\",\"r1\") and (\"a\",\"b|r1\") are different keys";
    cache.put(noRevision, print(2));
    EXPECT_FALSE(cache.contains(noRevision));
    cache.put(photoItem("second"), std::nullopt);
    EXPECT_TRUE(cache.contains(photoItem("second")));
    EXPECT_FALSE(cache.get(photoItem("second")));
    cache.put(photoItem("third"), print(3));
    EXPECT_FALSE(cache.contains(r1)) << "the oldest goes first";
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(cache.contains(with(photoItem("third"), [](auto& i) { i.revision = "r2"; })));
}

}  // namespace
