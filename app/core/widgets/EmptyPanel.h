#pragma once
// The empty state of a list or page: icon, title, message and an optional action.
#include <QWidget>

class QLabel;

namespace bn {

class AppIcon;

class EmptyPanel : public QWidget {
    Q_OBJECT
public:
    EmptyPanel(const QString& icon, const QString& title, const QString& message, QWidget* action = nullptr,
               QWidget* parent = nullptr);

    AppIcon* iconView() const { return icon_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

private:
    AppIcon* icon_;
    QLabel* title_;
    QLabel* message_;
};

}  // namespace bn
