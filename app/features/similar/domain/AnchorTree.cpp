#include "app/features/similar/domain/AnchorTree.h"

#include <cstdlib>

namespace bn {

int AnchorTree::distance(const VisualFingerprint& a, const VisualFingerprint& b) const
{
    ++checks_;
    return hammingDistance(a, b);
}

std::optional<std::size_t> AnchorTree::find(const VisualFingerprint& print) const
{
    if (!root_)
        return std::nullopt;
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        const int d = distance(print, anchors_[node->anchors.front()]);
        if (d <= kMaxHashDistance)
            for (std::size_t anchor : node->anchors)
                if (anchors_[anchor].resembles(print))
                    return anchor;
        for (const auto& [key, child] : node->children)
            if (std::abs(key - d) <= kMaxHashDistance)
                stack.push_back(child.get());
    }
    return std::nullopt;
}

std::size_t AnchorTree::add(const VisualFingerprint& print)
{
    if (auto found = find(print))
        return *found;
    anchors_.push_back(print);
    insert(anchors_.size() - 1);
    return anchors_.size() - 1;
}

void AnchorTree::insert(std::size_t anchor)
{
    if (!root_) {
        root_ = std::make_unique<Node>();
        root_->anchors.push_back(anchor);
        return;
    }
    Node* node = root_.get();
    for (;;) {
        const int d = distance(anchors_[anchor], anchors_[node->anchors.front()]);
        if (d == 0) {
            node->anchors.push_back(anchor);
            return;
        }
        Node* next = nullptr;
        for (auto& [key, child] : node->children)
            if (key == d)
                next = child.get();
        if (!next) {
            auto child = std::make_unique<Node>();
            child->anchors.push_back(anchor);
            node->children.emplace_back(d, std::move(child));
            return;
        }
        node = next;
    }
}

}  // namespace bn
