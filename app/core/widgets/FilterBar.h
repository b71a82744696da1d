#pragma once
// Rows of filters.
#include <QList>
#include <QScrollArea>
#include <QWidget>

class QBoxLayout;
class QHBoxLayout;

namespace bn {

// Filter controls side by side in equal shares (gaps 12) when the bar is at
// least 300 wide and the text scale shows 14-pixel text at no more than 21;
// otherwise one under another at full width. 12 above and below either way.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowMinWidth = 300;
    static constexpr qreal kLargestRowTextSize = 21;

    explicit FilterBar(const QList<QWidget*>& views, QWidget* parent = nullptr);
    bool isStacked() const { return stacked_; }
    // Decides the arrangement again (after the text scale changed).
    void rearrange();

    // As narrow as the stacked form allows.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool stacked);

    QBoxLayout* layout_;
    QList<QWidget*> views_;
    bool stacked_ = false;
};

// A horizontally scrolling row of views (usually chips), gaps of 8. When
// its width changes, the checked chip is brought back into view.
class FilterStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit FilterStrip(const QList<QWidget*>& views, QWidget* parent = nullptr);
    QWidget* row() const { return row_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* row_;
};

}  // namespace bn
