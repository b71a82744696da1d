#pragma once
// Rows that head a page or a section.
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace bn {

// "BrightNook" in the title-large style filling the row, then the action.
class BrandHeader : public QWidget {
    Q_OBJECT
public:
    explicit BrandHeader(QWidget* action, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};

// A section title in the title-large style filling the row, then the action when given.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& title, QWidget* action = nullptr, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};

}  // namespace bn
