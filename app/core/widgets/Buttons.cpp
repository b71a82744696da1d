/*
 * Builds and styles the app's buttons, chips and dividers from the current theme. The three text
 * buttons share one path: makeButton creates the button, then a styleAs function passes its kind
 * and object name to styleButton, which also works on buttons created elsewhere. Icon buttons,
 * chips and dividers set themselves up and finish with the same setStyleKind call. Metrics and
 * icon colours are read once, when a control is made or styled.
 */
#include "app/core/widgets/Buttons.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"

#include <QFrame>
#include <QPushButton>
#include <QToolButton>

namespace bn {
namespace {

void styleButton(QPushButton* button, const char* kind, const char* objectName)
{
    if (!button)
        return;
    // A name the caller has already given is kept, so lookups and style rules that rely on it
    // still work.
    if (button->objectName().isEmpty())
        button->setObjectName(QString::fromLatin1(objectName));
    button->setMinimumHeight(AppTheme::current().metrics().buttonMinHeight);
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog, QPushButton is auto-default, so Enter could click whichever button has the
    // focus or comes first. This turns that off.
    button->setAutoDefault(false);
    setStyleKind(button, kind);
}

// The style function is passed in so the three factories differ only in that argument. It runs on
// a button that has no object name yet, so the default name is the one applied.
QPushButton* makeButton(const QString& text, QWidget* parent, void (*style)(QPushButton*))
{
    auto* button = new QPushButton(text, parent);
    style(button);
    button->setAccessibleName(text);
    return button;
}

QToolButton* makeSmallIconButton(const QString& icon, const QString& label, int iconSize, QWidget* parent)
{
    const AppTheme theme = AppTheme::current();
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("bnIconButton"));
    // The colour is stored in the icon itself, so a later change of theme colours does not reach a
    // button that already exists.
    button->setIcon(appQIcon(icon, theme.colors().icon, iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setCursor(Qt::PointingHandCursor);
    // Icon plus padding, never below the minimum touch size.
    const int padded = iconSize + 2 * theme.metrics().iconButtonPadding;
    // Each dimension takes the larger value: with a padding of 8, a 20 icon needs 36, so a minimum
    // of 40 would win and a minimum of 32 would not.
    button->setFixedSize(theme.metrics().iconButtonMinSize.expandedTo(QSize(padded, padded)));
    setStyleKind(button, StyleKind::IconButton);
    return button;
}

}  // namespace

void styleAsFilledButton(QPushButton* button) { styleButton(button, StyleKind::FilledButton, "bnFilledButton"); }
void styleAsOutlinedButton(QPushButton* button) { styleButton(button, StyleKind::OutlinedButton, "bnOutlinedButton"); }
void styleAsTextButton(QPushButton* button) { styleButton(button, StyleKind::TextButton, "bnTextButton"); }

QPushButton* makeFilledButton(const QString& text, QWidget* parent)
{
    return makeButton(text, parent, styleAsFilledButton);
}
QPushButton* makeOutlinedButton(const QString& text, QWidget* parent)
{
    return makeButton(text, parent, styleAsOutlinedButton);
}
QPushButton* makeTextButton(const QString& text, QWidget* parent)
{
    return makeButton(text, parent, styleAsTextButton);
}

QToolButton* makeIconButton(const QString& icon, const QString& label, QWidget* parent)
{
    return makeSmallIconButton(icon, label, AppTheme::current().metrics().iconButtonIconSize, parent);
}

QToolButton* makeBackButton(QWidget* parent)
{
    auto* button = makeSmallIconButton(QStringLiteral("chevron_left"), QStringLiteral("Back"),
                                       AppTheme::current().metrics().backButtonIconSize, parent);
    // Replaces the general icon button name set by the helper, while the style kind stays
    // IconButton.
    button->setObjectName(QStringLiteral("bnBackButton"));
    return button;
}

QPushButton* makeChip(const QString& text, const QString& icon, QWidget* parent)
{
    const AppTheme theme = AppTheme::current();
    auto* chip = new QPushButton(text, parent);
    chip->setObjectName(QStringLiteral("bnChip"));
    chip->setCheckable(true);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(text);
    // Without an icon the chip is left with its text alone.
    if (!icon.isEmpty()) {
        const int size = theme.metrics().chipIconSize;
        chip->setIcon(appQIcon(icon, theme.colors().icon, size));
        chip->setIconSize(QSize(size, size));
    }
    setStyleKind(chip, StyleKind::Chip);
    return chip;
}

QFrame* makeDivider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("bnDivider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(AppTheme::current().metrics().dividerThickness);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The frame draws no shape of its own, so the line is its filled background, in the palette's
    // Window colour set below.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, AppTheme::colors().outlineVariant);
    line->setPalette(p);
    setStyleKind(line, StyleKind::Divider);
    return line;
}

}  // namespace bn
