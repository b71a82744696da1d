#pragma once
// A row of controls that wraps: items keep their preferred size and go side
// by side while they fit the width, and the next item starts a new line when
// it does not. The layout is as narrow as its widest item, so a toolbar in it
// never makes its page wider than a narrow window.
//
//   auto* row = new QWidget;
//   auto* flow = new FlowLayout(row, 8, 8);
//   flow->addWidget(refresh);
//   flow->addWidget(compare);
//
// Hidden widgets take no room. Items are placed in the order they were added.
#include <QLayout>
#include <QList>

namespace bn {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalGap = 8, int verticalGap = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (placing them only when `apply`) and
    // answers the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontalGap_;
    int verticalGap_;
};

}  // namespace bn
