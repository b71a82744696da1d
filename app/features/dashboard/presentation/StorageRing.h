#pragma once
// The ring of the storage card: 84 by 84, a circular track with the used
// fraction drawn over it (stroke 6, round ends) and a short text in the
// middle. One node for assistive technology.
#include <QWidget>

namespace bn {

class StorageRing : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 84;
    static constexpr int kStroke = 6;

    explicit StorageRing(QWidget* parent = nullptr);

    void setValue(double fraction, const QString& centre, const QString& description);
    double value() const { return value_; }
    const QString& centreText() const { return centre_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    QString centre_;
};

}  // namespace bn
