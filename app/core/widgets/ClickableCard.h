#pragma once
// A card the user can press: a click, Enter, Return or Space emits clicked()
// while the card is enabled. It takes keyboard focus and shows the pointing
// hand over it.
#include "app/core/widgets/Card.h"

namespace bn {

class ClickableCard : public Card {
    Q_OBJECT
public:
    explicit ClickableCard(int margin = 0, int spacing = 0, QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace bn
