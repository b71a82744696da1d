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

    // Results with at least this many items get their status line made on a
    // pool thread: counting tens of thousands of photos for every card at
    // once held the window at the end of a scan.
    static constexpr std::size_t kStatusOffThreadFrom = 2000;

private:
    void render();
    void showStatus(quint64 request, const QString& text);

    ProviderContainer& container_;
    CleanupCategory category_;
    std::shared_ptr<const ScanState> scan_;
    std::shared_ptr<const LocalData> local_;
    quint64 statusRequest_ = 0;  // the latest status line asked for; older answers are dropped
};

}  // namespace bn
