/*
 * Draws a drop-down field with its label on the border, and opens a menu of the options when
 * clicked. The current value is held as a key and looked up among the options whenever its text or
 * index is needed. A choice is not stored here: it goes to the change action, and the field shows
 * it once setCurrent() is called.
 */
#include "app/core/widgets/FilterControl.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/theme/FocusRing.h"
#include "app/core/widgets/Outline.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace bn {
namespace {

constexpr int kRadius = 14;
constexpr int kPadH = 14;
constexpr int kPadV = 12;
constexpr int kIconGap = 6;
constexpr int kIconSize = 18;
constexpr int kLabelGap = 4;  // space around the floating label on the border

QFont valueFont() { return AppTheme::font(TextStyle::BodyLarge); }
QFont labelFont() { return AppTheme::font(TextStyle::BodySmall); }

}  // namespace

FilterControl::FilterControl(const QString& label, const QVariant& current, Options options, ChangeAction onChange,
                             QWidget* parent)
    : QAbstractButton(parent),
      label_(label),
      current_(current),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("bnFilterControl"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    // Focus turns the field's own outline primary and 2 px wide.
    setProperty(FocusRing::kDrawsOwnFocus, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setToolTip(label_);
    connect(this, &QAbstractButton::clicked, this, &FilterControl::showMenu);
    setChangeAction(std::move(onChange));
    updateAccessibility();
}

void FilterControl::setCurrent(const QVariant& current)
{
    // Does not run the change action, so an owner can call this from inside that action without a
    // loop.
    current_ = current;
    updateAccessibility();
    update();
}

void FilterControl::setOptions(Options options)
{
    options_ = std::move(options);
    updateAccessibility();
    updateGeometry();
    update();
}

void FilterControl::setChangeAction(ChangeAction onChange)
{
    onChange_ = std::move(onChange);
    // Without an action there is nothing a choice could do, so the control is disabled and drawn
    // faded.
    setEnabled(bool(onChange_));
}

int FilterControl::currentIndex() const
{
    for (int i = 0; i < options_.size(); ++i)
        if (options_[i].first == current_)
            return i;
    // A key that matches no option is allowed: the field then shows no value and the menu opens
    // with nothing ticked.
    return -1;
}

QString FilterControl::currentText() const
{
    const int index = currentIndex();
    return index < 0 ? QString() : options_[index].second;
}

void FilterControl::updateAccessibility()
{
    setAccessibleName(label_);
    setAccessibleDescription(currentText());
}

void FilterControl::showMenu()
{
    if (!onChange_ || menu_)
        return;
    // Not a child of the control: a change action may rebuild the page and
    // delete the control while the menu is still delivering the choice.
    auto* menu = new QMenu;
    menu->setObjectName(QStringLiteral("bnFilterMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // With no parent to delete it, the menu would outlive the control; this ties the two together.
    // deleteLater lets a menu that is still delivering an event finish first.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    menu->setToolTip(label_);
    menu->setAccessibleName(label_);
    menu->setMinimumWidth(width());
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const int index = currentIndex();
    for (int i = 0; i < options_.size(); ++i) {
        QAction* action = menu->addAction(options_[i].second);
        action->setCheckable(true);
        action->setChecked(i == index);
        group->addAction(action);
        // Each action keeps its own copy of the key, so replacing the options while the menu is
        // open cannot change what a choice means.
        const QVariant key = options_[i].first;
        connect(action, &QAction::triggered, this, [this, key] {
            if (const ChangeAction run = onChange_)  // a copy: `this` may be gone after the call
                run(key);
        });
    }
    // The menu has one action per option in the same order, so the option's index is also the
    // action's.
    if (index >= 0)
        menu->setActiveAction(menu->actions().at(index));
    menu_ = menu;
    // popup() returns at once, and places the current option's action, if there is one, at the
    // field's lower left corner.
    menu->popup(mapToGlobal(QPoint(0, height())), index >= 0 ? menu->actions().at(index) : nullptr);
}

QSize FilterControl::sizeHint() const
{
    const QFontMetrics value(valueFont());
    const QFontMetrics small(labelFont());
    int widest = small.horizontalAdvance(label_) + 2 * kLabelGap;
    // Every option is measured, not just the current one, so the field keeps its width when the
    // choice changes.
    for (const auto& option : options_)
        widest = std::max(widest, value.horizontalAdvance(option.second));
    const int height = small.height() / 2 + kPadV + value.height() + kPadV;
    // A label of 60 and a widest option of 90 give max(68, 90) = 90, so 14 + 90 + 6 + 18 + 14 =
    // 142 wide. Fonts 16 and 20 high give 8 + 12 + 20 + 12 = 52.
    return {kPadH + widest + kIconGap + kIconSize + kPadH, height};
}

QSize FilterControl::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Leaves 24 for the value, 76 in all; longer text is elided when painted.
    return {kPadH + kIconGap + kIconSize + kPadH + 24, hint.height()};
}

void FilterControl::paintEvent(QPaintEvent*)
{
    const ColorScheme& c = AppTheme::colors();
    const bool enabled = isEnabled();
    const auto faded = [enabled](const QColor& color) { return enabled ? color : withOpacity(color, 0.38); };
    const QFontMetrics value(valueFont());
    const QFontMetrics small(labelFont());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The field starts half a label height down, so its top line runs through the middle of the
    // label.
    const qreal top = small.height() / 2.0;
    const QRectF field = QRectF(0, top, width(), height() - top).adjusted(0.5, 0.5, -0.5, -0.5);

    // The label sits on the top border line; the line leaves a gap for it.
    const QString labelText =
        small.elidedText(label_, Qt::ElideRight, std::max(0, width() - 2 * kPadH - 2 * kLabelGap));
    const QRectF labelBox(kPadH - kLabelGap, 0, small.horizontalAdvance(labelText) + 2 * kLabelGap, small.height());
    painter.save();
    // An empty label must leave no gap: its box would still be 8 wide from the space on both
    // sides. The clip is undone by restore(), since the label itself is drawn inside this box.
    if (!labelText.isEmpty())
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(labelBox.toAlignedRect())));
    // Focus wins over hover, and a disabled field does not react to the pointer.
    const QColor border = hasFocus() ? c.primary : (underMouse() && enabled ? c.onSurface : c.outline);
    painter.setPen(QPen(faded(border), hasFocus() ? 2 : 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(field, kRadius, kRadius);
    painter.restore();

    painter.setFont(labelFont());
    painter.setPen(faded(hasFocus() ? c.primary : c.onSurfaceVariant));
    painter.drawText(labelBox, Qt::AlignCenter, labelText);

    const int iconX = width() - kPadH - kIconSize;
    // The reverse of sizeHint(): at 142 wide the icon starts at 110, leaving 110 - 6 - 14 = 90 for
    // the value. Below the minimum width this would turn negative, hence the 0.
    const QRectF textBox(kPadH, top, std::max(0, iconX - kIconGap - kPadH), height() - top);
    painter.setFont(valueFont());
    painter.setPen(faded(c.onSurface));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     value.elidedText(currentText(), Qt::ElideRight, int(textBox.width())));

    // Centred in the field below the label's upper half, not in the whole widget: at 52 high with
    // top 8, it starts at 8 + (44 - 18) / 2 = 21.
    const QRectF iconBox(iconX, top + (height() - top - kIconSize) / 2.0, kIconSize, kIconSize);
    Outline(QStringLiteral("expand_more"), faded(c.onSurfaceVariant)).paint(painter, iconBox);
}

}  // namespace bn
