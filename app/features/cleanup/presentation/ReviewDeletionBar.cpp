/*
 * Builds the bottom bar shared by photo reviews and words its summary line. The bar holds no
 * state: the screen keeps the returned pointers, sets the text and connects the button itself.
 */
#include "app/features/cleanup/presentation/ReviewDeletionBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/core/theme/AppTheme.h"
#include "app/core/utils/ByteFormat.h"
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
    // The summary takes the spare width and the button keeps its own.
    row->addWidget(summary, 1);
    row->addWidget(review);
    return {bar, summary, review};
}

QString selectionSummary(const MediaItems& selected)
{
    QString text = QStringLiteral("%1 selected").arg(selected.size());
    qint64 bytes = 0;
    for (const MediaItem& item : selected) {
        // A partial sum would understate the selection, so one unknown size leaves just the count.
        if (!item.sizeKnown)
            return text;
        bytes = saturatingAdd(bytes, item.size);
    }
    // The space inside the size becomes a no-break space, while those around the dot stay
    // breakable. An empty selection reads "0 selected" without a size.
    if (!selected.empty())
        text += QStringLiteral(" \u00b7 ") + formatStorageBytes(bytes).replace(u' ', QChar(0x00a0));
    return text;
}

}  // namespace bn
