#pragma once
// A number with its label under it: the value in the title-medium style, the
// label in the body-small style, aligned to the start.
#include <QWidget>

class QLabel;

namespace bn {

class Metric : public QWidget {
    Q_OBJECT
public:
    Metric(const QString& label, const QString& value = QString(), QWidget* parent = nullptr);
    void setValue(const QString& value);
    QLabel* valueLabel() const { return value_; }
    QLabel* label() const { return label_; }

private:
    QLabel* value_;
    QLabel* label_;
};

}  // namespace bn
