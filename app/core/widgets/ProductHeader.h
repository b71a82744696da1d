#pragma once
// The header of a desktop page: title, optional subtitle and trailing view.
// At least 560 wide they sit in a row (texts, gap 20, trailing view); narrower,
// the trailing view goes under the texts (gap 16), aligned to the start.
#include <QWidget>

class QBoxLayout;
class QLabel;

namespace bn {

class ProductHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowMinWidth = 560;

    explicit ProductHeader(const QString& title, const QString& subtitle = QString(), QWidget* trailing = nullptr,
                           QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);  // empty hides it
    // Replaces the trailing view (the old one is deleted); nullptr removes it.
    void setTrailing(QWidget* trailing);

    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    QWidget* trailing() const { return trailing_; }
    bool isStacked() const { return stacked_; }

    // As narrow as the stacked form allows, whichever form is shown now.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stacked);

    QBoxLayout* layout_;
    QWidget* texts_;
    QLabel* title_;
    QLabel* subtitle_;
    QWidget* trailing_ = nullptr;
    bool stacked_ = false;
};

}  // namespace bn
