#pragma once
// The bar at the bottom of a photo review: a line saying what is selected
// and the "Review deletion" button that leads to the confirmation.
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

}  // namespace bn
