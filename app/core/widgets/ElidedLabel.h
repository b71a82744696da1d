#pragma once
// A one-line label that cuts its text with an ellipsis (at the end, or where
// setElideMode says) when it does not fit; it never asks for more width than
// it gets. The whole text stays available as fullText() and tooltip.
#include <QLabel>

namespace bn {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    // Qt::ElideMiddle keeps a file name's end (its extension, a " (1)").
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString full_;
    Qt::TextElideMode mode_ = Qt::ElideRight;
};

}  // namespace bn
