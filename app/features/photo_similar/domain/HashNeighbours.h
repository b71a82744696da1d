#pragma once
// Finds the stored 64-bit hashes within kMaxHashDistance bits of a query
// without comparing it to all of them. The hash is cut into 6 blocks; two
// hashes that differ in at most 5 bits agree on at least one whole block,
// so only the hashes filed under one of the query's own block values are
// compared.
#include <array>
#include <cstdint>
#include <vector>

#include "app/features/photo_similar/domain/VisualFingerprint.h"

namespace bn {

class HashNeighbours {
public:
    HashNeighbours();
    void add(std::uint64_t hash, std::uint32_t id);
    // Calls found(id, distance) once for every stored hash within the limit,
    // in no particular order. Returns the number of distances computed.
    template <typename Found>
    std::uint64_t within(std::uint64_t hash, Found&& found) const;

private:
    static constexpr int kBlocks = kMaxHashDistance + 1;
    static constexpr std::array<int, kBlocks> kShift{0, 11, 22, 33, 44, 54};
    static constexpr std::array<int, kBlocks> kWidth{11, 11, 11, 11, 10, 10};
    static_assert(kShift[kBlocks - 1] + kWidth[kBlocks - 1] == 64);

    static std::uint32_t block(std::uint64_t hash, int b)
    {
        return std::uint32_t(hash >> kShift[std::size_t(b)]) & ((1u << kWidth[std::size_t(b)]) - 1);
    }

    struct Entry {
        std::uint64_t hash;
        std::uint32_t id;
    };
    // Per block, one bucket per block value.
    std::array<std::vector<std::vector<Entry>>, kBlocks> buckets_;
};

template <typename Found>
std::uint64_t HashNeighbours::within(std::uint64_t hash, Found&& found) const
{
    std::uint64_t checks = 0;
    for (int b = 0; b < kBlocks; ++b) {
        const auto& bucket = buckets_[std::size_t(b)][block(hash, b)];
        checks += bucket.size();
        for (const Entry& entry : bucket) {
            const int d = hammingDistance(hash, entry.hash);
            if (d > kMaxHashDistance)
                continue;
            // Reported under the first block the two agree on, so once.
            bool earlier = false;
            for (int e = 0; e < b && !earlier; ++e)
                earlier = block(hash ^ entry.hash, e) == 0;
            if (!earlier)
                found(entry.id, d);
        }
    }
    return checks;
}

}  // namespace bn
