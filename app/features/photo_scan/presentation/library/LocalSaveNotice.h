#pragma once
// The line that reports a failed save of the local data: the error in small
// type and "Retry save". Takes no space while there is no error.
#include <QWidget>

#include "app/core/state/ProviderContainer.h"

class QLabel;
class QPushButton;

namespace bn {

class LocalSaveNotice : public QWidget {
    Q_OBJECT
public:
    explicit LocalSaveNotice(ProviderContainer& container, QWidget* parent = nullptr);

    QLabel* textLabel() const { return text_; }
    QPushButton* retryButton() const { return retry_; }

private:
    QLabel* text_;
    QPushButton* retry_;
};

}  // namespace bn
