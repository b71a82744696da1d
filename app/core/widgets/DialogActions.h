#pragma once
// The buttons at the foot of a dialog: side by side at the right end, 8
// apart, while they fit the dialog's width; one under another, full width and
// in the same order, when they do not (a dialog over a narrow window).
#include <QWidget>

class QBoxLayout;
class QPushButton;

namespace bn {

class DialogActions : public QWidget {
    Q_OBJECT
public:
    explicit DialogActions(QWidget* parent = nullptr);

    void addButton(QPushButton* button);
    bool isStacked() const { return stacked_; }

    // As narrow as the widest button: the stacked form.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);

    QBoxLayout* layout_;
    QList<QPushButton*> buttons_;
    bool stacked_ = false;
};

}  // namespace bn
