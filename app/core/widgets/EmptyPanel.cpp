/*
 * Builds a centred column of icon, title, message and optional action once, in the constructor;
 * the texts also become the panel's accessible name and description.
 */
#include "app/core/widgets/EmptyPanel.h"

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"

#include <QLabel>
#include <QVBoxLayout>

namespace bn {

EmptyPanel::EmptyPanel(const QString& icon, const QString& title, const QString& message, QWidget* action,
                       QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bnEmptyPanel"));
    setAccessibleName(title);
    setAccessibleDescription(message);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 32);
    // The gaps differ from item to item, so they are added one by one: 16 under the icon, 8 under
    // the title, 12 above an action.
    column->setSpacing(0);

    // Colour and size: the icon theme's colour, size 28.
    icon_ = new AppIcon(icon, 28, std::nullopt, QString(), this);
    column->addWidget(icon_, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("bnEmptyPanelTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    applyTextStyle(title_, TextStyle::TitleMedium, AppTheme::colors().onSurface);
    // Added without an alignment, so the label gets the column's full width to wrap in; its own
    // alignment centres the lines.
    column->addWidget(title_);
    column->addSpacing(8);

    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("bnEmptyPanelMessage"));
    message_->setAlignment(Qt::AlignHCenter);
    message_->setWordWrap(true);
    applyTextStyle(message_, TextStyle::BodySmall, AppTheme::colors().onSurfaceVariant);
    column->addWidget(message_);

    if (action) {
        column->addSpacing(12);
        // The layout makes the action a child of the panel, which then deletes it.
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
}

}  // namespace bn
