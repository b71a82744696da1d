#pragma once
// The single entry to a photo scan or an access change: scans at once when
// the app already holds access, else explains the scan in the "Photo access"
// dialog before the host's access request.
#include <QDialog>

#include "app/core/state/Future.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace bn {

class ScanExplanationDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScanExplanationDialog(bool manageOnly, QWidget* parent = nullptr);
    QPushButton* notNowButton() const { return notNow_; }
    QPushButton* continueButton() const { return continue_; }
    QToolButton* detailsToggle() const { return toggle_; }
    QLabel* detailsLabel() const { return details_; }

private:
    QPushButton* notNow_;
    QPushButton* continue_;
    QToolButton* toggle_;
    QLabel* details_;
};

// Completes when done (the dialog closed and the scan or access change ran,
// or at once while the scan is busy). `context` is the calling widget; the
// dialog is not shown when it has gone.
Future<void> showScanExplanation(QWidget* context, bool manageOnly = false);

}  // namespace bn
