#include "app/features/similar/domain/AnchorTree.h"

#include <cstdlib>

namespace bn {

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print) const { return find(print, print.hash()); }

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print, std::uint64_t hash) const
{
    if (nodes_.empty())
        return std::nullopt;
    stack_.assign(1, 0);
    while (!stack_.empty()) {
        const Node& node = nodes_[stack_.back()];
        stack_.pop_back();
        ++checks_;
        const int d = hammingDistance(hash, node.hash);
        if (d <= kMaxHashDistance)
            for (std::size_t anchor : node.anchors)
                if (anchors_[anchor].resembles(print))
                    return anchor;
        for (const Child& child : node.children)
            if (std::abs(child.key - d) <= kMaxHashDistance)
                stack_.push_back(child.node);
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

void AnchorTree::insert(std::size_t anchor, std::uint64_t hash)
{
    const auto makeNode = [&] {
        nodes_.push_back(Node{hash, {anchor}, {}});
        return nodes_.size() - 1;
    };
    if (nodes_.empty()) {
        makeNode();
        return;
    }
    std::size_t at = 0;
    for (;;) {
        ++checks_;
        const int d = hammingDistance(hash, nodes_[at].hash);
        if (d == 0) {
            nodes_[at].anchors.push_back(anchor);
            return;
        }
        std::optional<std::size_t> next;
        for (const Child& child : nodes_[at].children)
            if (child.key == d)
                next = child.node;
        if (!next) {
            const std::size_t made = makeNode();  // may move nodes_: index again below
            nodes_[at].children.push_back({d, made});
            return;
        }
        at = *next;
    }
}

}  // namespace bn
