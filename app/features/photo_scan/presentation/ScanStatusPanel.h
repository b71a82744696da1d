#pragma once
// The card that tells what the photo scan controller is doing or has done:
// title, updated label, progress with "Cancel scan" and the activity
// preview, the message, the deletion summary, the summary line and the
// access actions.
#include <QFrame>
#include <QWidget>
#include <functional>

#include "app/features/photo_scan/domain/ScanState.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace bn {

class AppIcon;
class ScanActivityPreview;

class ScanStatusPanel : public QWidget {
    Q_OBJECT
public:
    // Watches scanControllerProvider of the container this widget is placed under.
    explicit ScanStatusPanel(bool showSummary, QWidget* parent = nullptr);

    void setState(const ScanState& state);

    // Whether the card shows (the panel itself stays in place, empty when not).
    bool cardShown() const { return !card_->isHidden(); }
    QLabel* titleLabel() const { return title_; }
    QLabel* updatedLabel() const { return updated_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* allowButton() const { return allow_; }
    QPushButton* settingsButton() const { return settings_; }
    ScanActivityPreview* preview() const { return preview_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void connectContainer();

    bool showSummary_;
    QFrame* card_;
    bool connected_ = false;
    AppIcon* icon_;
    QLabel* title_;
    QLabel* updated_;
    QProgressBar* bar_;
    QLabel* count_;
    QPushButton* cancel_;
    ScanActivityPreview* preview_;
    QLabel* message_;
    QLabel* deletion_;
    QLabel* summary_;
    QPushButton* allow_;
    QPushButton* settings_;
};

}  // namespace bn
