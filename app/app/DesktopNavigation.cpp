/*
 * Builds the sidebar and paints its rows. As in the bottom bar, a click only emits selected(), and
 * the rows change when the owner calls setSelectedIndex(). A row then switches its icon, text and
 * dot at once, while its background fades over 200 ms through highlight_, which the animation
 * drives and paintEvent() reads.
 */
#include "app/app/DesktopNavigation.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/Outline.h"

namespace bn {

namespace {
constexpr int kSidebarWidth = 224;
constexpr int kRowHeight = 44;
}  // namespace

NavigationRow::NavigationRow(const Destination& destination, QWidget* parent)
    : QAbstractButton(parent),
      destination_(destination)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(destination.label);
    setText(destination.label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_ = new QVariantAnimation(this);
    animation_->setDuration(200);
    // Each animation step stores the new strength and asks for a repaint; this is the one place
    // highlight_ changes.
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toDouble();
        update();
    });
}

// The sidebar's layout keeps 12 free on both sides, so a row is 224 - 24 = 200 wide.
QSize NavigationRow::sizeHint() const { return {kSidebarWidth - 24, kRowHeight}; }

void NavigationRow::setSelected(bool selected)
{
    // The shell sets the selection again on every apply(), so an unchanged row must not restart
    // its fade.
    if (selected_ == selected)
        return;
    selected_ = selected;
    animation_->stop();
    // Starts from the strength now on screen. A row deselected at 0.4 fades from 0.4 to 0 instead
    // of jumping to 1 first.
    animation_->setStartValue(highlight_);
    animation_->setEndValue(selected ? 1.0 : 0.0);
    animation_->start();
    update();
}

void NavigationRow::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = AppTheme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Tests the strength, not selected_, so a row just left still shows its background while that
    // fades out.
    if (highlight_ > 0.0) {
        QColor background = colors.primary;
        // Full strength is 12% opacity; halfway through the fade it is 6%.
        background.setAlphaF(0.12 * highlight_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    const QColor foreground = selected_ ? colors.primary : colors.onSurfaceVariant;
    const QRectF iconRect(12, (height() - 20) / 2.0, 20, 20);
    Outline::paint(painter, iconRect, selected_ ? destination_.selectedIcon : destination_.icon, foreground);

    QFont font = AppTheme::font(TextStyle::TitleSmall);
    font.setBold(selected_);
    painter.setFont(font);
    painter.setPen(foreground);
    // The text starts 12 after the icon, which ends at 32. The 24 kept free on the right make room
    // for the dot, so a 200 wide row has 132 for its label.
    const QRectF textRect(44, 0, width() - 44 - 24, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, destination_.label);
    if (selected_) {
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(destination_.label);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        // The dot's centre lies 10 after the text and its radius is 3. A label 60 wide puts it at
        // 114, covering 111 to 117.
        painter.drawEllipse(QPointF(44 + textWidth + 10, height() / 2.0), 3, 3);
    }
}

DesktopNavigation::DesktopNavigation(const std::vector<Destination>& destinations, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop-sidebar"));
    setFixedWidth(kSidebarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 24, 12, 24);
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("BrightNook"), this);
    title->setObjectName(QStringLiteral("desktop-sidebar-title"));
    title->setFont(AppTheme::font(TextStyle::TitleLarge));
    title->setContentsMargins(12, 0, 0, 16);
    column->addWidget(title);
    for (int i = 0; i < int(destinations.size()); ++i) {
        auto* row = new NavigationRow(destinations[i], this);
        row->setObjectName(QStringLiteral("desktop-nav-%1").arg(i));
        connect(row, &QAbstractButton::clicked, this, [this, i] { Q_EMIT selected(i); });
        column->addWidget(row);
        rows_.push_back(row);
    }
    // Takes up the spare height, so the rows stay together at the top.
    column->addStretch(1);
}

void DesktopNavigation::setSelectedIndex(int index)
{
    selectedIndex_ = index;
    for (int i = 0; i < int(rows_.size()); ++i)
        rows_[i]->setSelected(i == index);
}

void DesktopNavigation::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = AppTheme::colors();
    QPainter painter(this);
    painter.fillRect(rect(), colors.surface);
    painter.setPen(QPen(colors.outlineVariant, 1));
    // A pen 1 wide is centred on its line, so the half pixel puts it exactly on the last column:
    // 223.5 covers 223 to 224.
    painter.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
}

}  // namespace bn
