#pragma once
// The bar at the bottom of a photo review: a line saying what is selected
// and the "Review deletion" button that leads to the confirmation.
#include <QString>

#include "app/services/media/MediaRecords.h"

class QLabel;
class QPushButton;
class QWidget;

namespace bn {

struct ReviewDeletionBar {
    QWidget* bar;
    QLabel* summary;
    QPushButton* review;
};

ReviewDeletionBar makeReviewDeletionBar(QWidget* parent);

// "12 selected · 3.4 MB" for the bar (the size when every size is known); a
// size keeps its unit on its line when the summary wraps.
QString selectionSummary(const MediaItems& selected);

}  // namespace bn
