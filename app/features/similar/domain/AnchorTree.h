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
    struct Node {
        std::vector<std::size_t> anchors;  // identical hashes; the first is the key
        std::vector<std::pair<int, std::unique_ptr<Node>>> children;  // insertion order
    };
    void insert(std::size_t anchor);
    int distance(const VisualFingerprint& a, const VisualFingerprint& b) const;

    std::vector<VisualFingerprint> anchors_;
    std::unique_ptr<Node> root_;
    mutable std::uint64_t checks_ = 0;
};

}  // namespace bn
