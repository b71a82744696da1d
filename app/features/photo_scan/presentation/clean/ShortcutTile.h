#pragma once
// A tile of the review shortcuts: a card at least 80 high with an icon of
// 20, the title and an optional line. A click, Enter, Return or Space
// emits clicked() while the tile is enabled.
#include "app/core/widgets/ClickableCard.h"

class QLabel;

namespace bn {

class ShortcutTile : public ClickableCard {
    Q_OBJECT
public:
    static constexpr int kMinHeight = 80;

    ShortcutTile(const QString& icon, const QString& title, QWidget* parent = nullptr);

    void setLine(const QString& line);  // empty hides it
    QLabel* titleLabel() const { return title_; }
    QLabel* lineLabel() const { return line_; }

private:
    QLabel* title_;
    QLabel* line_;
};

}  // namespace bn
