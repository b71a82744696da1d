#pragma once
// The icon view every screen uses: a square of the app's line icons.
#include "app/core/widgets/Outline.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace bn {

class AppIcon : public QWidget {
    Q_OBJECT
public:
    // `icon` empty means no icon: an empty square. Size and colour unset
    // follow the surrounding icon theme (see IconTheme.h).
    explicit AppIcon(const QString& icon = QString(), QWidget* parent = nullptr);
    AppIcon(const QString& icon, std::optional<int> size, std::optional<QColor> color = std::nullopt,
            const QString& semanticLabel = QString(), QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    void setSize(std::optional<int> size);
    void setColor(std::optional<QColor> color);
    QString semanticLabel() const { return accessibleName(); }
    void setSemanticLabel(const QString& label);

    // The size and colour the icon is drawn with now.
    int resolvedSize() const { return resolvedSize_; }
    QColor resolvedColor() const { return resolvedColor_; }
    // How many times the drawing was redone (a new icon or colour).
    int drawCount() const { return drawCount_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void resolve();

    QString icon_;
    std::optional<int> size_;
    std::optional<QColor> color_;
    int resolvedSize_ = 20;
    QColor resolvedColor_;
    QPixmap cache_;
    std::optional<Outline> cachedPainter_;
    qreal cacheRatio_ = 0;
    int drawCount_ = 0;
};

// The icon as a pixmap of `size` logical pixels at `devicePixelRatio`.
QPixmap appPixmap(const QString& icon, const QColor& color, int size, qreal devicePixelRatio = 1.0);
// The icon for Qt buttons, actions and menus; disabled modes are drawn at 38%.
QIcon appQIcon(const QString& icon, const QColor& color, int size = 20);

}  // namespace bn
