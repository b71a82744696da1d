#pragma once
// One review category's row on the clean screen and the dashboard: the
// category's icon, title and status line (CategoryStatus.h) and a chevron;
// a click opens the category's review screen.
#include <memory>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/ListRow.h"
#include "app/features/photo_scan/domain/ScanState.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"
#include "app/services/LocalData.h"

namespace bn {

class CategoryCard : public ListRow {
    Q_OBJECT
public:
    CategoryCard(ProviderContainer& container, CleanupCategory category, const ReviewRoutes& routes,
                 QWidget* parent = nullptr);

    CleanupCategory category() const { return category_; }

private:
    void render();

    ProviderContainer& container_;
    CleanupCategory category_;
    std::shared_ptr<const ScanState> scan_;
    std::shared_ptr<const LocalData> local_;
};

}  // namespace bn
