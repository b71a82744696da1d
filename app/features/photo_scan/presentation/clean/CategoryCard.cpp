#include "app/features/photo_scan/presentation/clean/CategoryCard.h"

#include "app/core/widgets/AppIcon.h"
#include "app/features/photo_scan/application/ScanCache.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/clean/CategoryStatus.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

CategoryCard::CategoryCard(ProviderContainer& container, CleanupCategory category, const ReviewRoutes& routes,
                           QWidget* parent)
    : ListRow(categoryIcon(category), categoryTitle(category), QString(),
              new AppIcon(QStringLiteral("chevron_right_rounded")), parent),
      container_(container),
      category_(category)
{
    setObjectName(QStringLiteral("category-card"));
    connect(this, &ListRow::clicked, this, [this, open = routes.openCategory] {
        if (open)
            open(this, category_);
    });
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        scan_ = state;
        render();
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        local_ = data;
        render();
    });
}

void CategoryCard::render()
{
    if (!scan_ || !local_)
        return;
    const qint64 now = container_.read(scanClockProvider)().toSecsSinceEpoch();
    setSubtitle(categoryStatusLine(scan_->result.get(), category_, local_->protectedIds, now));
}

}  // namespace bn
