/*
 * Fills a clickable card with an icon, a wrapping title and a second line that starts hidden and
 * shows only while setLine() has given it text. The title doubles as the accessible name, and the
 * line as the accessible description.
 */
#include "app/features/photo_scan/presentation/clean/ShortcutTile.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"

namespace bn {

ShortcutTile::ShortcutTile(const QString& icon, const QString& title, QWidget* parent) : ClickableCard(14, 6, parent)
{
    setMinimumHeight(kMinHeight);
    setAccessibleName(title);
    addWidget(new AppIcon(icon, 20, std::nullopt, QString(), this));
    title_ = new QLabel(title, this);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::TitleSmall);
    line_ = new QLabel(this);
    applyTextStyle(line_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    line_->hide();
    addWidget(title_);
    addWidget(line_);
    // Spare height goes below the texts, which keeps them at the top.
    column()->addStretch(1);
}

void ShortcutTile::setLine(const QString& line)
{
    line_->setText(line);
    line_->setVisible(!line.isEmpty());
    setAccessibleDescription(line);
}

}  // namespace bn
