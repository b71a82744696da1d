#pragma once
// A child view inside a card of the theme, with the given margins
// (pages use 24, 26, 22 by 18 or none).
#include <QFrame>
#include <QMargins>

namespace bn {

class ProductPanel : public QFrame {
    Q_OBJECT
public:
    explicit ProductPanel(QWidget* child, const QMargins& margins = QMargins(24, 24, 24, 24),
                          QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
};

}  // namespace bn
