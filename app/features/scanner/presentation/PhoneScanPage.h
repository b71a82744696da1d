#pragma once
// The phone form's scan page until the clean screen lands: "Scan for
// clutter", the status panel with its summary, the three checks on demand
// and a count per review category.
#include <QWidget>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/scanner/domain/ScanState.h"

class QLabel;
class QPushButton;

namespace bn {

class ScanStatusPanel;

class PhoneScanPage : public QWidget {
    Q_OBJECT
public:
    explicit PhoneScanPage(QWidget* parent = nullptr);

    QPushButton* scanButton() const { return scan_; }
    QPushButton* checkButton(CleanupCategory category) const;
    QLabel* categoryLabel() const { return categories_; }
    ScanStatusPanel* statusPanel() const { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render(const ScanState& state);

    bool connected_ = false;
    QPushButton* scan_;
    QPushButton* duplicates_;
    QPushButton* similar_;
    QPushButton* sizes_;
    QLabel* categories_;
    ScanStatusPanel* panel_;
};

PageFactory phoneScanPageFactory();

}  // namespace bn
