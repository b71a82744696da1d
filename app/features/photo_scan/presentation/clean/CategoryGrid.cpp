/*
 * Stacks the category rows and the connected tools into one card when built. The rows watch the
 * container themselves, so the grid does not refresh them; it only keeps pointers for lookup.
 */
#include "app/features/photo_scan/presentation/clean/CategoryGrid.h"

#include <QVBoxLayout>

#include "app/core/widgets/Buttons.h"
#include "app/features/mail/application/MailServices.h"
#include "app/features/photo_scan/presentation/clean/CategoryCard.h"
#include "app/features/photo_scan/presentation/clean/ConnectedTool.h"

namespace bn {

CategoryGrid::CategoryGrid(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent)
    : Card(0, 0, parent)
{
    setObjectName(QStringLiteral("category-grid"));
    for (CleanupCategory category : kCleanupCategories) {
        // The first category finds the list empty and gets no divider, so dividers stand only
        // between entries.
        if (!rows_.empty())
            addWidget(makeDivider(this));
        rows_.push_back(new CategoryCard(container, category, routes, this));
        addWidget(rows_.back());
    }
    addWidget(makeDivider(this));
    contacts_ = new ConnectedTool(container, true, this);
    addWidget(contacts_);
    // The configuration is fixed for the run.
    if (container.read(gmailConfigurationProvider).enabled()) {
        addWidget(makeDivider(this));
        mail_ = new ConnectedTool(container, false, this);
        addWidget(mail_);
    }
}

CategoryCard* CategoryGrid::row(CleanupCategory category) const
{
    for (CategoryCard* card : rows_)
        if (card->category() == category)
            return card;
    // A category that has no row gives null, so callers must check.
    return nullptr;
}

}  // namespace bn
