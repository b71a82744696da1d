#pragma once
// A translucent cover over a whole window: the theme's scrim colour at 32%.
// It dims the page behind a sheet and takes every click and wheel turn meant
// for that page; a click on it emits clicked().
#include <QPointer>
#include <QWidget>

namespace bn {

class Scrim : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kOpacity = 0.32;

    // Covers `window` (a top-level widget) and follows its size.
    explicit Scrim(QWidget* window);
    static QColor color();
    // True while a scrim covers `window`: something is open over its page.
    static bool covers(const QWidget* window);

Q_SIGNALS:
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace bn
