/*
 * Draws the bottom bar and its buttons by hand. A click does not select the item itself: the bar
 * emits selected() with the index, and the owner answers with setSelectedIndex(), which marks one
 * item and clears the others. The highlight thus follows the shell's state, also when a page
 * changes the destination.
 */
#include "app/app/BottomNavigationBar.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Outline.h"
#include "app/core/widgets/Snackbar.h"

namespace bn {

namespace {
// The item's fixed offsets rely on this height: the pill spans 10 to 42 and the label 46 to 64,
// which leaves 8 below it.
constexpr int kBarHeight = 72;
constexpr int kIconSize = 23;
}  // namespace

BottomNavigationItem::BottomNavigationItem(const Destination& destination, QWidget* parent)
    : QAbstractButton(parent),
      destination_(destination)
{
    // The label is painted by hand, but the button still carries it as text and as the name for
    // screen readers.
    setText(destination.label);
    setAccessibleName(destination.label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BottomNavigationItem::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void BottomNavigationItem::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = AppTheme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centre of the icon and of the pill behind it. The pill is 64 by 32, so its corner radius of
    // 16 makes the ends fully round.
    const QPointF centre(width() / 2.0, 26);
    if (selected_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.surfaceContainer);
        painter.drawRoundedRect(QRectF(centre.x() - 32, centre.y() - 16, 64, 32), 16, 16);
    }
    const QRectF iconRect(centre.x() - kIconSize / 2.0, centre.y() - kIconSize / 2.0, kIconSize, kIconSize);
    Outline::paint(painter, iconRect, selected_ ? destination_.selectedIcon : destination_.icon, colors.secondary);
    QFont font = AppTheme::font(TextStyle::LabelMedium);
    font.setPixelSize(11);
    font.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected_ ? colors.onSurface : colors.onSurfaceVariant);
    painter.drawText(QRectF(0, 46, width(), 18), Qt::AlignHCenter | Qt::AlignVCenter, destination_.label);
}

BottomNavigationBar::BottomNavigationBar(const std::vector<Destination>& destinations, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottom-navigation"));
    setFixedHeight(kBarHeight);
    Snackbar::keepClear(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < int(destinations.size()); ++i) {
        auto* item = new BottomNavigationItem(destinations[i], this);
        item->setObjectName(QStringLiteral("bottom-nav-%1").arg(i));
        // The index is captured by value, because the loop variable is gone when the click comes.
        connect(item, &QAbstractButton::clicked, this, [this, i] { Q_EMIT selected(i); });
        row->addWidget(item);
        items_.push_back(item);
    }
}

void BottomNavigationBar::setSelectedIndex(int index)
{
    // An index that matches no item, such as -1, leaves the whole bar unselected.
    for (int i = 0; i < int(items_.size()); ++i)
        items_[i]->setSelected(i == index);
}

void BottomNavigationBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::colors().surface);
}

}  // namespace bn
