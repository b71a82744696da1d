#pragma once
// The card area of the photo review: the next photo behind, scaled with the
// drag, and the current one moved by the offset, turned by up to 0.16 rad,
// with the stamp. Mouse presses, moves and releases go to the screen.
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace bn {

class SwipeCardArea : public QWidget {
    Q_OBJECT
public:
    struct Card {
        QImage image;
        QString name;
    };
    struct Look {
        std::optional<Card> current;
        std::optional<Card> next;
        double offset = 0;
        QString stamp;
        double stampOpacity = 0;
    };
    std::function<void(QPointF)> onDown, onMove, onUp;
    std::function<void()> onCancel;

    explicit SwipeCardArea(QWidget* parent = nullptr);
    void setLook(Look look);
    const Look& look() const { return look_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void paintCard(QPainter& painter, const QRectF& rect, const Card& card) const;
    Look look_;
    bool pressed_ = false;
};

}  // namespace bn
