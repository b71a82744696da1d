/*
 * Finds a stored fingerprint that resembles a given one without comparing against all of them.
 * Nodes form a tree by hash, each child keyed by its Hamming distance to its parent, and live in
 * parallel arrays indexed by node number. `add` searches first and stores a new anchor only when
 * `find` has no match.
 */
#include "app/features/similar/domain/AnchorTree.h"

#include <cstdlib>

namespace bn {

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print) const { return find(print, print.hash()); }

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print, std::uint64_t hash) const
{
    if (hash_.empty())
        return std::nullopt;
    // Scratch space kept between calls; as even the const `find` writes to it, searches on one
    // tree must not overlap.
    stack_.assign(1, 0);
    while (!stack_.empty()) {
        const std::uint32_t node = stack_.back();
        stack_.pop_back();
        ++checks_;
        const int d = hammingDistance(hash, hash_[node]);
        // A close hash only makes a candidate; `resembles` decides. The first match wins, not the
        // nearest.
        if (d <= kMaxHashDistance)
            for (std::size_t anchor : nodeAnchors_[node])
                if (anchors_[anchor].resembles(print))
                    return anchor;
        // By the triangle inequality, a hash within 5 of the target lies under a key within 5 of
        // `d`: for `d` = 20, only keys 15 to 25 are visited.
        for (std::uint32_t child = firstChild_[node]; child != kNone; child = nextSibling_[child])
            if (std::abs(int(key_[child]) - d) <= kMaxHashDistance)
                stack_.push_back(child);
    }
    return std::nullopt;
}

std::size_t AnchorTree::add(const VisualFingerprint& print)
{
    const std::uint64_t hash = print.hash();
    if (auto found = find(print, hash))
        return *found;
    anchors_.push_back(print);
    insert(anchors_.size() - 1, hash);
    return anchors_.size() - 1;
}

std::uint32_t AnchorTree::makeNode(std::size_t anchor, std::uint64_t hash, int key)
{
    hash_.push_back(hash);
    // Distances between 64-bit hashes run from 0 to 64, so a byte holds them.
    key_.push_back(std::uint8_t(key));
    firstChild_.push_back(kNone);
    lastChild_.push_back(kNone);
    nextSibling_.push_back(kNone);
    nodeAnchors_.push_back({anchor});
    return std::uint32_t(hash_.size() - 1);
}

void AnchorTree::insert(std::size_t anchor, std::uint64_t hash)
{
    if (hash_.empty()) {
        makeNode(anchor, hash, 0);
        return;
    }
    std::uint32_t at = 0;
    for (;;) {
        ++checks_;
        const int d = hammingDistance(hash, hash_[at]);
        // Equal hashes share one node, so child keys are never 0.
        if (d == 0) {
            nodeAnchors_[at].push_back(anchor);
            return;
        }
        std::uint32_t next = kNone;
        for (std::uint32_t child = firstChild_[at]; child != kNone; child = nextSibling_[child])
            if (key_[child] == d)
                next = child;
        if (next == kNone) {
            const std::uint32_t made = makeNode(anchor, hash, d);
            if (lastChild_[at] == kNone)
                firstChild_[at] = made;
            else
                nextSibling_[lastChild_[at]] = made;
            lastChild_[at] = made;
            return;
        }
        at = next;
    }
}

}  // namespace bn
