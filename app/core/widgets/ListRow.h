#pragma once
// A list row in the theme's list-tile look: optional leading icon, the title
// (title-medium), an optional subtitle (body-small, on-surface-variant) and an
// optional trailing view; margins 16 by 8. Clicking it emits clicked().
#include <QWidget>

class QLabel;

namespace bn {

class AppIcon;

class ListRow : public QWidget {
    Q_OBJECT
public:
    ListRow(const QString& icon, const QString& title, const QString& subtitle = QString(), QWidget* trailing = nullptr,
            QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);  // empty hides it
    // Title and subtitle on one line each, cut with an ellipsis in the middle
    // when they do not fit, so the row never asks for more width than it gets.
    void elideTexts();
    // Rounds the hover and focus highlight, for a row that fills a rounded card.
    void setHighlightRadius(int radius);
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppIcon* icon_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
    int highlightRadius_ = 0;
};

}  // namespace bn
