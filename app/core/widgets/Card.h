#pragma once
// A card of the theme: a surface with a thin outline and rounded corners, and
// a column layout inside it.
#include <QFrame>

class QVBoxLayout;

namespace bn {

class Card : public QFrame {
    Q_OBJECT
public:
    // `margin` around the content, `spacing` between the children.
    explicit Card(int margin = 0, int spacing = 0, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    void addWidget(QWidget* child) const;

private:
    QVBoxLayout* column_;
};

}  // namespace bn
