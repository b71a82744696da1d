#include "app/features/cleanup/presentation/ReviewDeletionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/core/theme/AppTheme.h"
#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/Snackbar.h"

namespace bn {

ReviewDeletionBar makeReviewDeletionBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    Snackbar::keepClear(bar);
    auto* summary = new QLabel(bar);
    summary->setWordWrap(true);  // a long selection wraps; it never widens the window
    auto* review = makeFilledButton(QStringLiteral("Review deletion"), bar);
    review->setIcon(appQIcon(QStringLiteral("delete_outline"), AppTheme::colors().onPrimary, 18));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 12);
    row->addWidget(summary, 1);
    row->addWidget(review);
    return {bar, summary, review};
}

}  // namespace bn
