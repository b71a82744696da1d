#pragma once
// "Cleaned up": the cleanup totals of the local data, what they mean, and
// the retry when the newest save failed. Its info button opens the totals sheet.
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/Card.h"
#include "app/services/LocalData.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace bn {

class InformationSheet;

class CleanupImpactCard : public Card {
    Q_OBJECT
public:
    explicit CleanupImpactCard(ProviderContainer& container, QWidget* parent = nullptr);

    // The totals sheet with the totals of the last render.
    InformationSheet* showTotals();

    QToolButton* infoButton() const { return info_; }
    QLabel* totalLabel() const { return total_; }
    QLabel* captionLabel() const { return caption_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* saveFailedLabel() const { return saveFailed_; }
    QPushButton* retryButton() const { return retry_; }

private:
    void render(const LocalData& data);

    CleanupProgress shown_;
    QToolButton* info_;
    QLabel* total_;
    QLabel* caption_;
    QLabel* note_;
    QLabel* saveFailed_;
    QPushButton* retry_;
};

}  // namespace bn
