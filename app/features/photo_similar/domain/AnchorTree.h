#pragma once
// Similar-photo grouping around anchors: the first photo that resembles no
// anchor becomes one; a later photo joins the first anchor it resembles.
// Anchors live in a BK-tree keyed by the Hamming distance of their hashes.
// The tree's search order decides which anchor a photo joins: from a stack
// that starts with the root, the last node pushed is visited next and a
// visited node pushes its children in insertion order; inside a node the
// anchors are tried in creation order.
//
// A plain tree search on 64-bit hashes still visits a large share of the
// nodes, so the nodes near enough are found through HashNeighbours instead,
// and the tree only ranks them: the search visits every node within the
// limit, in preorder with each node's children taken newest first.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/features/photo_similar/domain/HashNeighbours.h"
#include "app/features/photo_similar/domain/VisualFingerprint.h"

namespace bn {

class AnchorTree {
public:
    // The anchor (index in creation order) the fingerprint joins, else a new
    // anchor is made for it. Returns the anchor index either way.
    std::size_t add(const VisualFingerprint& print);
    // The first anchor in search order that resembles `print`; nullopt when none.
    std::optional<std::size_t> find(const VisualFingerprint& print) const;
    std::size_t anchorCount() const { return anchors_.size(); }
    // Hamming distances computed so far (for benchmarks).
    std::uint64_t distanceChecks() const { return checks_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Child {
        std::uint32_t distance;  // from the parent, 1..64
        std::uint32_t node;
    };
    struct Node {
        std::uint64_t hash;  // shared by all its anchors
        std::uint32_t parent;
        std::uint32_t depth;
        std::uint32_t rank;  // its place among the parent's children, oldest 0
        std::uint32_t firstAnchor;
        std::uint32_t lastAnchor;     // anchors chain on through nextAnchor_, in creation order
        std::vector<Child> children;  // in insertion order
    };

    std::optional<std::size_t> find(const VisualFingerprint& print, std::uint64_t hash) const;
    // Whether the tree search visits node a before node b.
    bool visitedBefore(std::uint32_t a, std::uint32_t b) const;
    void insert(std::uint32_t anchor, std::uint64_t hash);
    std::uint32_t makeNode(std::uint32_t anchor, std::uint64_t hash, std::uint32_t parent);

    std::vector<VisualFingerprint> anchors_;
    std::vector<std::uint32_t> nextAnchor_;  // per anchor: the next one in its node
    std::vector<Node> nodes_;                // node 0 is the root
    HashNeighbours near_;                    // the nodes by hash
    mutable std::uint64_t checks_ = 0;
};

}  // namespace bn
