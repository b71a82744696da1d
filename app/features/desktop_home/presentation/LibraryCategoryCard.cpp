/*
 * Lays out one category card and fills it from a LibraryCardText. The constructor builds empty
 * labels and leaves the filling to setText(), which later updates use as well, so first and later
 * texts are treated alike.
 */
#include "app/features/desktop_home/presentation/LibraryCategoryCard.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"

namespace bn {

LibraryCategoryCard::LibraryCategoryCard(const LibraryCardText& text, QWidget* parent)
    : ClickableCard(16, 6, parent),
      text_(text)
{
    const auto& colors = AppTheme::colors();
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    // The icon is taken from the first text only; setText() leaves it alone, so a card is meant to
    // keep its category.
    top->addWidget(new AppIcon(text.icon, 22, colors.primary, QString(), this), 0, Qt::AlignVCenter);
    top->addStretch(1);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("library-card-count"));
    applyTextStyle(count_, TextStyle::TitleLarge, colors.onSurface);
    top->addWidget(count_, 0, Qt::AlignVCenter);
    column()->addLayout(top);

    label_ = new QLabel(this);
    applyTextStyle(label_, TextStyle::TitleSmall, colors.onSurface);
    label_->setWordWrap(true);
    line_ = new QLabel(this);
    applyTextStyle(line_, TextStyle::BodySmall, colors.onSurfaceVariant);
    line_->setWordWrap(true);
    detail_ = new QLabel(this);
    detail_->setObjectName(QStringLiteral("library-card-detail"));
    applyTextStyle(detail_, TextStyle::BodySmall, colors.primary);
    detail_->setWordWrap(true);
    addWidget(label_);
    addWidget(line_);
    addWidget(detail_);
    column()->addStretch(1);
    // Has to come last, since setText() writes to all four labels.
    setText(text);
}

void LibraryCategoryCard::setText(const LibraryCardText& text)
{
    text_ = text;
    count_->setText(text.count);
    label_->setText(text.label);
    line_->setText(text.line);
    detail_->setText(text.detail);
    // An empty detail is hidden so that it takes no row in the column.
    detail_->setVisible(!text.detail.isEmpty());
    setAccessibleName(text.label);
    // Joins the visible texts into one sentence run for screen readers: count "12", line "Large
    // files" and detail "3 GB" give "12. Large files. 3 GB". An empty detail adds no trailing
    // separator.
    setAccessibleDescription(text.count + QStringLiteral(". ") + text.line
                             + (text.detail.isEmpty() ? QString() : QStringLiteral(". ") + text.detail));
}

}  // namespace bn
