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
    struct Child {
        int key;         // Hamming distance from the parent's key, 1..64
        std::size_t node;
    };
    struct Node {
        std::uint64_t hash = 0;            // the key: the hash of the first anchor
        std::vector<std::size_t> anchors;  // identical hashes, in creation order
        std::vector<Child> children;       // insertion order
    };
    std::optional<std::size_t> find(const VisualFingerprint& print, std::uint64_t hash) const;
    void insert(std::size_t anchor, std::uint64_t hash);

    std::vector<VisualFingerprint> anchors_;
    std::vector<Node> nodes_;  // nodes_[0] is the root
    mutable std::vector<std::size_t> stack_;
    mutable std::uint64_t checks_ = 0;
};

}  // namespace bn
