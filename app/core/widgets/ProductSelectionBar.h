#pragma once
// The bar at the bottom of a review page: the selection summary, "Deselect
// all" and the review button. At least 560 wide: a row (summary, gap 16,
// buttons); narrower: a column (summary, gap 12, buttons). A missing action
// disables its button.
#include <QFrame>
#include <functional>

class QBoxLayout;
class QLabel;
class QPushButton;

namespace bn {

class ProductSelectionBar : public QFrame {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    static constexpr int kRowMinWidth = 560;
    static constexpr int kMaxContentWidth = 1120;

    ProductSelectionBar(const QString& summary, const QString& reviewLabel, Action deselect, Action review,
                        QWidget* parent = nullptr);

    void setSummary(const QString& summary);
    void setDeselectAction(Action action);
    void setReviewAction(Action action);

    QLabel* summaryLabel() const { return summary_; }
    QPushButton* deselectButton() const { return deselect_; }
    QPushButton* reviewButton() const { return review_; }
    bool isStacked() const { return stacked_; }
    bool buttonsWrapped() const { return buttonsWrapped_; }

    // As narrow as the stacked form with wrapped buttons allows.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange(int width);

    QWidget* content_;
    QBoxLayout* contentLayout_;
    QWidget* buttons_;
    QBoxLayout* buttonsLayout_;
    QLabel* summary_;
    QPushButton* deselect_;
    QPushButton* review_;
    Action deselectAction_;
    Action reviewAction_;
    bool stacked_ = false;
    bool buttonsWrapped_ = false;
    bool arranged_ = false;
};

}  // namespace bn
