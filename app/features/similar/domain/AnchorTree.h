#pragma once
// Similar-photo grouping around anchors: the first photo that resembles no
// anchor becomes one; a later photo joins the first anchor it resembles.
// Anchors live in a BK-tree keyed by the Hamming distance of their hashes,
// so a photo is compared only with anchors that can be within the limit.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/features/similar/domain/VisualFingerprint.h"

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
    std::optional<std::size_t> find(const VisualFingerprint& print, std::uint64_t hash) const;
    void insert(std::size_t anchor, std::uint64_t hash);
    std::uint32_t makeNode(std::size_t anchor, std::uint64_t hash, int key);

    std::vector<VisualFingerprint> anchors_;
    // The nodes, one entry per node in each array (node 0 is the root), kept
    // apart and small so a search walks compact memory. A node's children
    // form a list in insertion order: firstChild_, then nextSibling_.
    std::vector<std::uint64_t> hash_;     // the key: the hash of the node's first anchor
    std::vector<std::uint8_t> key_;       // distance from the parent, 1..64
    std::vector<std::uint32_t> firstChild_;
    std::vector<std::uint32_t> lastChild_;
    std::vector<std::uint32_t> nextSibling_;
    std::vector<std::vector<std::size_t>> nodeAnchors_;  // identical hashes, in creation order
    mutable std::vector<std::uint32_t> stack_;
    mutable std::uint64_t checks_ = 0;
};

}  // namespace bn
