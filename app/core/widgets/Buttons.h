#pragma once
// Factories for the themed controls. Each sets the "bnKind" property the
// app's style sheet targets and the minimum size of the current theme
// (AppTheme::current(): denser on desktop systems than on phones).
#include <QString>

class QFrame;
class QPushButton;
class QToolButton;
class QWidget;

namespace bn {

QPushButton* makeFilledButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makeOutlinedButton(const QString& text, QWidget* parent = nullptr);
QPushButton* makeTextButton(const QString& text, QWidget* parent = nullptr);
// An icon-only button; `label` is its tooltip and accessible name.
QToolButton* makeIconButton(const QString& icon, const QString& label, QWidget* parent = nullptr);
// The back (chevron_left) and close buttons: icon buttons with a 20 icon.
QToolButton* makeBackButton(QWidget* parent = nullptr);
// A checkable chip; `icon` may be empty.
QPushButton* makeChip(const QString& text, const QString& icon = QString(), QWidget* parent = nullptr);
// A horizontal line in outlineVariant, 1 thick.
QFrame* makeDivider(QWidget* parent = nullptr);

// Gives an existing button the look of a filled / outlined / text button.
void styleAsFilledButton(QPushButton* button);
void styleAsOutlinedButton(QPushButton* button);
void styleAsTextButton(QPushButton* button);

}  // namespace bn
