#pragma once
// The rows of a library review: entry cards with the tick and, after it,
// their own buttons (the kept-copy shield on the duplicates review, show in
// the file manager, about this item), and the headings of duplicate groups,
// drawn as plain text without a card.
//
// The screen tells the delegate how each row looks; clicks on a button
// arrive as actionClicked and never tick the card.
#include <functional>

#include "app/core/widgets/CardRowDelegate.h"

namespace bn {

class LibraryRowDelegate : public CardRowDelegate {
    Q_OBJECT
public:
    enum class Action { Keep, Reveal, Info };
    struct RowLook {
        bool heading = false;
        bool kept = false;    // the group's kept copy (filled shield)
        bool enabled = true;  // the buttons may be used now
        QString path;         // the tooltip of the card
    };
    using LookFor = std::function<RowLook(int row)>;

    static constexpr int kButtonSize = 32;
    static constexpr int kButtonGap = 4;
    static constexpr int kHeadingHeight = 40;

    LibraryRowDelegate(bool keepButtons, LookFor look, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a button is drawn in a row's rectangle; empty when the row has none.
    QRect actionRect(const QRect& rowRect, Action action) const;
    static QString tooltip(Action action, bool kept);

Q_SIGNALS:
    void actionClicked(int row, bn::LibraryRowDelegate::Action action);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    std::vector<Action> actions() const;
    bool keepButtons_;
    LookFor look_;
    int cardHeight_ = 0;
};

}  // namespace bn
