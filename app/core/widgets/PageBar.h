#pragma once
// The bar over a pushed page: a back button, the title in one line (cut
// with an ellipsis) and the page's actions at the end. Back closes the page
// in its PageStack.
#include <QWidget>

class QHBoxLayout;
class QToolButton;

namespace bn {

class ElidedLabel;

class PageBar : public QWidget {
    Q_OBJECT
public:
    explicit PageBar(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Adds an action at the end of the bar.
    void addAction(QWidget* action);

    QToolButton* backButton() const { return back_; }
    ElidedLabel* titleLabel() const { return title_; }

private:
    QHBoxLayout* layout_;
    QToolButton* back_;
    ElidedLabel* title_;
};

// Closes the pushed page `widget` is part of (and any page over it).
void closePageOf(QWidget* widget);

}  // namespace bn
