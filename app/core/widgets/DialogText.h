#pragma once
// The body text of a dialog: plain, wrapped, and as tall as the whole text up
// to a limit and to the room the dialog leaves beside its title and buttons;
// longer text scrolls. The height follows the width the text really gets, so
// a narrow window never lets the text run under the buttons.
#include <QScrollArea>

class QLabel;

namespace bn {

class DialogText : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 360;
    static constexpr int kMinHeight = 48;

    explicit DialogText(const QString& text, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();

    QLabel* label_;
};

}  // namespace bn
