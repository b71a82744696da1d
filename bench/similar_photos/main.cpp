// Benchmark: similar-photo grouping with the anchor BK-tree against a linear
// popcount scan over the anchors and brute-force all pairs, on uniform random
// hashes and on clustered bursts (a base hash with up to 3 flipped bits), for
// 10,000 and 100,000 fingerprints; then the decode of one thumbnail into its
// 9 x 8 fingerprint.
//
//   bench-similar-photos [--clustered] [N...]      (default: 10000 100000)
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <cstdio>
#include <random>
#include <vector>

#include "app/features/photo_similar/domain/AnchorTree.h"
#include "tools/phonesim/src/PhotoFixture.h"

using bn::VisualFingerprint;

namespace {

// Spreads the hash over eight rows, lowest byte first: 0x0201 gives rows[0] = 1, rows[1] = 2 and
// zeros above.
VisualFingerprint print(std::uint64_t hash)
{
    VisualFingerprint p;
    for (int i = 0; i < 8; ++i)
        p.rows[std::size_t(i)] = quint8(hash >> (8 * i));
    // The same values for every print, so two prints can differ in their rows alone and the groups
    // depend on the hash.
    p.meanRed = p.meanGreen = p.meanBlue = 120;
    p.contrast = 40;
    p.aspect = 1;
    return p;
}

std::vector<VisualFingerprint> uniform(std::size_t n, std::mt19937_64& random)
{
    std::vector<VisualFingerprint> prints;
    for (std::size_t i = 0; i < n; ++i)
        prints.push_back(print(random()));
    return prints;
}

// Returns exactly n prints: the last burst is cut short when n is reached. Shots of one burst stay
// next to each other in the result.
std::vector<VisualFingerprint> clustered(std::size_t n, std::mt19937_64& random)
{
    std::vector<VisualFingerprint> prints;
    while (prints.size() < n) {
        const std::uint64_t base = random();
        const int burst = 2 + int(random() % 9);  // 2..10 shots
        for (int k = 0; k < burst && prints.size() < n; ++k) {
            std::uint64_t hash = base;
            // A bit drawn twice flips back, so this is an upper limit: bits 5, 5 and 9 change only
            // bit 9. Two shots of one burst are therefore at most 6 bits apart.
            const int flips = int(random() % 4);  // up to 3 bits
            for (int f = 0; f < flips; ++f)
                hash ^= std::uint64_t(1) << (random() % 64);
            prints.push_back(print(hash));
        }
    }
    return prints;
}

// Result of one method over the same prints. The all-pairs run has no anchors: it leaves choice
// empty and carries its count of near pairs in the anchors field.
struct Outcome {
    double ms = 0;
    std::uint64_t checks = 0;
    std::size_t anchors = 0;
    std::vector<std::size_t> choice;  // anchor per photo
};

// Adds the prints in order and keeps the index each add returns. The oracle compares these with
// its own indices, which count anchors from 0 as they are created, so both must see the same
// prints in the same order.
Outcome tree(const std::vector<VisualFingerprint>& prints)
{
    QElapsedTimer timer;
    timer.start();
    bn::AnchorTree anchors;
    Outcome out;
    out.choice.reserve(prints.size());
    for (const auto& p : prints)
        out.choice.push_back(anchors.add(p));
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    out.checks = anchors.distanceChecks();
    out.anchors = anchors.anchorCount();
    return out;
}

// The oracle: every anchor is tested with a popcount. Where several anchors
// resemble a photo, the tree's search order decides, so the oracle takes the
// tree's pick when it is among them and records a disagreement otherwise.
Outcome linear(const std::vector<VisualFingerprint>& prints, const Outcome& fromTree, std::size_t* disagreements,
               std::size_t* ambiguous)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<VisualFingerprint> anchors;
    std::vector<std::uint64_t> hashes;  // the anchors' hashes, scanned with popcount
    Outcome out;
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < prints.size(); ++i) {
        matches.clear();
        const std::uint64_t hash = prints[i].hash();
        // One popcount per anchor known so far, counted before this photo can become an anchor
        // itself. The fuller resemblance test below runs only for hashes that are near enough and
        // is not counted.
        out.checks += hashes.size();
        for (std::size_t a = 0; a < hashes.size(); ++a)
            if (bn::hammingDistance(hashes[a], hash) <= bn::kMaxHashDistance && anchors[a].resembles(prints[i]))
                matches.push_back(a);
        // The index this photo gets if it becomes an anchor, so it is taken before the push: with
        // 5 anchors present it is 5.
        std::size_t chosen = anchors.size();
        if (matches.empty()) {
            anchors.push_back(prints[i]);
            hashes.push_back(hash);
        } else {
            // The first match stands unless the tree's pick is also a match. With matches 2 and 7,
            // a tree pick of 7 is accepted, while a pick of 4 leaves 2 and counts as a
            // disagreement.
            chosen = matches.front();
            if (matches.size() > 1)
                ++*ambiguous;
            for (std::size_t m : matches)
                if (m == fromTree.choice[i])
                    chosen = m;
        }
        // Also catches the case where only one side opened a new anchor. From then on the two
        // numberings can be shifted, so one such difference may lead to further ones.
        if (chosen != fromTree.choice[i])
            ++*disagreements;
        out.choice.push_back(chosen);
    }
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    out.anchors = anchors.size();
    return out;
}

// Every pair once: the distances a grouping without any index would compute.
Outcome allPairs(const std::vector<VisualFingerprint>& prints)
{
    QElapsedTimer timer;
    timer.start();
    std::vector<std::uint64_t> hashes;
    for (const auto& p : prints)
        hashes.push_back(p.hash());
    Outcome out;
    std::uint64_t near = 0;
    for (std::size_t i = 0; i < hashes.size(); ++i)
        for (std::size_t j = i + 1; j < hashes.size(); ++j)
            near += bn::hammingDistance(hashes[i], hashes[j]) <= bn::kMaxHashDistance;
    // Computed rather than counted in the loop: 4 hashes give 4 * 3 / 2 = 6 pairs. With no hashes
    // the factor 0 makes the product 0, although the unsigned subtraction wraps.
    out.checks = hashes.size() * (hashes.size() - 1) / 2;
    out.ms = double(timer.nsecsElapsed()) / 1e6;
    out.anchors = std::size_t(near);
    return out;
}

// The tree runs first because the oracle needs its choices.
void run(const char* name, const std::vector<VisualFingerprint>& prints)
{
    const double n = double(prints.size());
    const Outcome t = tree(prints);
    std::size_t disagreements = 0, ambiguous = 0;
    const Outcome l = linear(prints, t, &disagreements, &ambiguous);
    const Outcome a = allPairs(prints);
    std::printf("%-9s N=%-7zu anchors=%zu (oracle %zu), groups agree: %s (%zu photos had several matching anchors)\n",
                name, prints.size(), t.anchors, l.anchors, disagreements == 0 ? "yes" : "NO", ambiguous);
    std::printf("  bk-tree   %9.1f ms  %10.1f checks/photo\n", t.ms, double(t.checks) / n);
    // The floor of 1e-6 ms keeps the ratio finite when the tree's time is measured as zero. The
    // linear time includes the comparison with the tree's choices.
    std::printf("  linear    %9.1f ms  %10.1f checks/photo  (bk-tree %.1fx faster)\n", l.ms, double(l.checks) / n,
                l.ms / std::max(t.ms, 1e-6));
    std::printf("  all pairs %9.1f ms  %10.1f checks/photo  (bk-tree %.1fx faster; %zu near pairs)\n", a.ms,
                double(a.checks) / n, a.ms / std::max(t.ms, 1e-6), a.anchors);
    if (disagreements != 0)
        std::printf("  DISAGREEMENTS: %zu\n", disagreements);
}

void decodeTiming()
{
    // The picture is encoded once before the timer starts, so only decoding is measured.
    const QImage photo = phonesim::patternPhoto(3, QSize(256, 192));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 85);
    // The item has the thumbnail's 4:3 shape: 4000 x 3000 against 256 x 192.
    bn::MediaItem item;
    item.width = 4000;
    item.height = 3000;
    const int rounds = 2000;
    QElapsedTimer timer;
    timer.start();
    // Printed beside the round count so that failed decodes show up; they still count in the
    // average time.
    int decoded = 0;
    for (int i = 0; i < rounds; ++i)
        decoded += VisualFingerprint::decode(jpeg, item).has_value();
    std::printf("thumbnail decode (256x192 JPEG, %d bytes) into the 9x8 fingerprint: %.1f us each (%d/%d decoded)\n",
                int(jpeg.size()), double(timer.nsecsElapsed()) / 1e3 / rounds, decoded, rounds);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    bool clusteredOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--clustered")
            clusteredOnly = true;
        else
            sizes.push_back(std::size_t(std::atol(argv[i])));
    }
    if (sizes.empty())
        sizes = {10'000, 100'000};
    for (std::size_t n : sizes) {
        // Seeded anew for each size, so runs are repeatable. The clustered set continues the
        // sequence after the uniform one, so its hashes differ between runs with and without
        // --clustered.
        std::mt19937_64 random(42);
        if (!clusteredOnly)
            run("uniform", uniform(n, random));
        run("clustered", clustered(n, random));
    }
    decodeTiming();
    return 0;
}
