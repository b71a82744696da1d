/*
 * Files every hash once per block, so a query can meet it through any block value they share.
 */
#include "app/features/photo_similar/domain/HashNeighbours.h"

namespace bn {

HashNeighbours::HashNeighbours()
{
    // An 11-bit block needs 2048 buckets, a 10-bit one 1024.
    for (int b = 0; b < kBlocks; ++b)
        buckets_[std::size_t(b)].resize(std::size_t(1) << kWidth[std::size_t(b)]);
}

void HashNeighbours::add(std::uint64_t hash, std::uint32_t id)
{
    for (int b = 0; b < kBlocks; ++b)
        buckets_[std::size_t(b)][block(hash, b)].push_back({hash, id});
}

}  // namespace bn
