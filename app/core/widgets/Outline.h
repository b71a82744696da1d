#pragma once
// The app's line icons: every drawing on one 24 by 24 grid, stroked with one
// pen (1.65 units, round caps and joins), never filled.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace bn {

class Outline {
public:
    Outline(QString icon, QColor color) : icon_(std::move(icon)), color_(std::move(color)) {}

    const QString& icon() const { return icon_; }
    const QColor& color() const { return color_; }

    // Draws the icon scaled from the 24 by 24 grid onto `target`.
    void paint(QPainter& painter, const QRectF& target) const;
    // One-off drawing without keeping a painter.
    static void paint(QPainter& painter, const QRectF& target, const QString& icon, const QColor& color)
    {
        Outline(icon, color).paint(painter, target);
    }
    // Whether this painter draws differently from `previous` (icon or colour changed).
    bool shouldRepaint(const Outline& previous) const;

    // Every identifier with a drawing of its own; any other gets the fallback.
    static const QStringList& knownIcons();

    static constexpr qreal kGrid = 24.0;
    static constexpr qreal kStrokeWidth = 1.65;

private:
    QString icon_;
    QColor color_;
};

}  // namespace bn
