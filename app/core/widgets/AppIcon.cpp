/*
 * Draws line icons in two ways: as a widget that caches its pixmap, and as a QIcon whose engine
 * redraws for each request. In the widget, the setters and the theme, parent and show events all
 * lead to resolve(), which settles size and colour and drops a stale cache. The next paintEvent
 * then rebuilds the pixmap through appPixmap.
 */
#include "app/core/widgets/AppIcon.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/theme/IconTheme.h"

#include <QEvent>
#include <QIconEngine>
#include <QPainter>

namespace bn {
namespace {

constexpr int kDefaultSize = 20;
constexpr qreal kDisabledOpacity = 0.38;

// Draws the icon at whatever size and pixel ratio Qt asks for.
class OutlineIconEngine : public QIconEngine {
public:
    OutlineIconEngine(QString icon, QColor color, int size)
        : icon_(std::move(icon)),
          color_(std::move(color)),
          size_(size)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const QColor color = mode == QIcon::Disabled ? withOpacity(color_, kDisabledOpacity) : color_;
        const int side = std::min(rect.width(), rect.height());
        // Centres the largest square that fits: a 30 by 20 rect gives a side of 20, starting 5
        // from the left.
        const QRectF square(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                            side);
        Outline(icon_, color).paint(*painter, square);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(size * scale);
        pixmap.fill(Qt::transparent);
        // An empty size gives a null pixmap, which a QPainter cannot draw on.
        if (pixmap.isNull())
            return pixmap;
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
        painter.end();
        // Set after painting, because the rect above is in raw pixels. Set earlier, the ratio
        // would scale the painter and push the drawing past the edges.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(size_, size_)}; }
    QIconEngine* clone() const override { return new OutlineIconEngine(icon_, color_, size_); }
    QString key() const override { return QStringLiteral("bnOutline"); }

private:
    QString icon_;
    QColor color_;
    int size_;
};

}  // namespace

AppIcon::AppIcon(const QString& icon, QWidget* parent) : AppIcon(icon, std::nullopt, std::nullopt, QString(), parent) {}

AppIcon::AppIcon(const QString& icon, std::optional<int> size, std::optional<QColor> color,
                 const QString& semanticLabel, QWidget* parent)
    : QWidget(parent),
      icon_(icon),
      size_(size),
      color_(std::move(color))
{
    setObjectName(QStringLiteral("bnAppIcon"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(semanticLabel);
    // The base class already has the parent here, so the first size and colour can come from its
    // icon theme.
    resolve();
}

void AppIcon::setIcon(const QString& icon)
{
    if (icon == icon_)
        return;
    icon_ = icon;
    resolve();
}

void AppIcon::setSize(std::optional<int> size)
{
    if (size == size_)
        return;
    size_ = size;
    resolve();
}

void AppIcon::setColor(std::optional<QColor> color)
{
    if (color == color_)
        return;
    color_ = std::move(color);
    resolve();
}

void AppIcon::setSemanticLabel(const QString& label) { setAccessibleName(label); }

QSize AppIcon::sizeHint() const { return QSize(resolvedSize_, resolvedSize_); }

// The widget's own value wins, then the theme's, then the built-in default. The theme's opacity is
// applied in each case, even to a colour set on the widget. A negative size becomes 0, for which
// paintEvent draws nothing.
void AppIcon::resolve()
{
    const IconTheme theme = iconThemeFor(this);
    const int size = std::max(0, size_.value_or(theme.size.value_or(kDefaultSize)));
    QColor color = color_.value_or(theme.color.value_or(AppTheme::colors().onSurface));
    color = withOpacity(color, theme.opacity.value_or(1.0));

    // The real width and height are compared too: resolvedSize_ starts at 20, so an icon that
    // resolves to 20 at first would otherwise never get its fixed size.
    if (size != resolvedSize_ || size != width() || size != height()) {
        resolvedSize_ = size;
        setFixedSize(size, size);
        updateGeometry();
        cache_ = QPixmap();
    }
    resolvedColor_ = color;
    const Outline painter(icon_, color);
    // cachedPainter_ holds the icon and colour of the last drawing, so a theme change that leaves
    // both alike can keep the pixmap.
    if (!cachedPainter_ || painter.shouldRepaint(*cachedPainter_)) {
        cache_ = QPixmap();
        update();
    }
}

bool AppIcon::event(QEvent* event)
{
    // A new parent or a theme change can alter the inherited values, so they are resolved again
    // before the base class handles the event.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show
        || event->type() == static_cast<QEvent::Type>(iconThemeChangeEventType()))
        resolve();
    return QWidget::event(event);
}

void AppIcon::paintEvent(QPaintEvent*)
{
    if (icon_.isEmpty() || resolvedSize_ <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The ratio is checked at paint time, so moving to a screen with another pixel density redraws
    // the icon sharply.
    if (cache_.isNull() || cacheRatio_ != ratio) {
        cache_ = appPixmap(icon_, resolvedColor_, resolvedSize_, ratio);
        cacheRatio_ = ratio;
        cachedPainter_ = Outline(icon_, resolvedColor_);
        ++drawCount_;
    }
    QPainter painter(this);
    painter.drawPixmap(QPoint(0, 0), cache_);
}

QPixmap appPixmap(const QString& icon, const QColor& color, int size, qreal devicePixelRatio)
{
    // Physical pixels: a size of 20 at a ratio of 1.5 gives a side of 30, which still shows as 20
    // logical pixels once the ratio is set below.
    const int side = std::max(0, qRound(size * devicePixelRatio));
    QPixmap pixmap(side, side);
    if (pixmap.isNull())
        return pixmap;
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Outline(icon, color).paint(painter, QRectF(0, 0, side, side));
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon appQIcon(const QString& icon, const QColor& color, int size)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new OutlineIconEngine(icon, color, std::max(1, size)));
}

}  // namespace bn
