#pragma once
// Draws the contacts screen's rows: a small title for a group header; for a
// contact a card with the avatar (initial, or a person icon for a blank
// name), the name and the first phone or e-mail on one line each, cut with
// an ellipsis, and a chevron.
#include <QStyledItemDelegate>

namespace bn {

class ContactRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int kHeaderHeight = 36;
    static constexpr int kCardHeight = 72;
    static constexpr int kAvatarSize = 40;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace bn
