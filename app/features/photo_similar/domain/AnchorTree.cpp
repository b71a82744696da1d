/*
 * Assigns each fingerprint to an anchor. A lookup collects nearby nodes from the hash index, which
 * reports them in no set order, and uses the tree positions to pick the one a stack search would
 * reach first. When nothing resembles the print, it becomes an anchor itself and is placed in both
 * the tree and the index.
 */
#include "app/features/photo_similar/domain/AnchorTree.h"

namespace bn {

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print) const { return find(print, print.hash()); }

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print, std::uint64_t hash) const
{
    std::uint32_t bestNode = kNone, bestAnchor = kNone;
    checks_ += near_.within(hash, [&](std::uint32_t node, int) {
        // A node that comes later than the current best cannot win, so its anchors are not
        // compared at all.
        if (bestNode != kNone && !visitedBefore(node, bestNode))
            return;
        for (std::uint32_t anchor = nodes_[node].firstAnchor; anchor != kNone; anchor = nextAnchor_[anchor])
            if (anchors_[anchor].resembles(print)) {
                bestNode = node;
                bestAnchor = anchor;
                return;
            }
    });
    if (bestAnchor == kNone)
        return std::nullopt;
    return bestAnchor;
}

bool AnchorTree::visitedBefore(std::uint32_t a, std::uint32_t b) const
{
    if (a == b)
        return false;
    // The climb below overwrites a, and the ancestor test still needs the node it started from.
    const std::uint32_t a0 = a;
    while (nodes_[a].depth > nodes_[b].depth)
        a = nodes_[a].parent;
    while (nodes_[b].depth > nodes_[a].depth)
        b = nodes_[b].parent;
    if (a == b)  // one lies under the other: the one above comes first
        return a == a0;
    // Climb in step until both are children of the same node; their ranks there decide the order
    // of everything beneath them. With siblings of rank 0 and 1, the whole subtree of rank 1 is
    // visited first.
    while (nodes_[a].parent != nodes_[b].parent) {
        a = nodes_[a].parent;
        b = nodes_[b].parent;
    }
    return nodes_[a].rank > nodes_[b].rank;  // the newer sibling is pushed last, so popped first
}

std::size_t AnchorTree::add(const VisualFingerprint& print)
{
    const std::uint64_t hash = print.hash();
    if (auto found = find(print, hash))
        return *found;
    anchors_.push_back(print);
    nextAnchor_.push_back(kNone);
    insert(std::uint32_t(anchors_.size() - 1), hash);
    return anchors_.size() - 1;
}

std::uint32_t AnchorTree::makeNode(std::uint32_t anchor, std::uint64_t hash, std::uint32_t parent)
{
    const auto made = std::uint32_t(nodes_.size());
    std::uint32_t depth = 0, rank = 0;
    if (parent != kNone) {
        depth = nodes_[parent].depth + 1;
        // The caller links the new node into the parent's children only afterwards, so the current
        // count is its rank.
        rank = std::uint32_t(nodes_[parent].children.size());
    }
    nodes_.push_back({hash, parent, depth, rank, anchor, anchor, {}});
    near_.add(hash, made);
    return made;
}

// From the root, follow the child under the distance to each node's hash;
// an equal hash joins that node, else a new node hangs where the path ends.
void AnchorTree::insert(std::uint32_t anchor, std::uint64_t hash)
{
    if (nodes_.empty()) {
        makeNode(anchor, hash, kNone);
        return;
    }
    std::uint32_t at = 0;
    for (;;) {
        ++checks_;
        const auto d = std::uint32_t(hammingDistance(hash, nodes_[at].hash));
        if (d == 0) {
            nextAnchor_[nodes_[at].lastAnchor] = anchor;
            nodes_[at].lastAnchor = anchor;
            return;
        }
        std::uint32_t next = kNone;
        // No two children of a node share a distance, so at most one matches.
        for (const Child& child : nodes_[at].children)
            if (child.distance == d)
                next = child.node;
        if (next == kNone) {
            const std::uint32_t made = makeNode(anchor, hash, at);
            // makeNode may reallocate nodes_, so the parent is indexed afresh here rather than
            // held by reference.
            nodes_[at].children.push_back({d, made});
            return;
        }
        at = next;
    }
}

}  // namespace bn
