#pragma once
// The card of further photo tools on the clean screen: "Photos of a person",
// "Swipe review", "Protected" (with the number of protected items) and
// "Recent scans". The first two wait while the scan is busy.
#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/Card.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

namespace bn {

class ListRow;

class LibraryTools : public Card {
    Q_OBJECT
public:
    LibraryTools(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent = nullptr);

    ListRow* peopleRow() const { return people_; }
    ListRow* swipeRow() const { return swipe_; }
    ListRow* protectedRow() const { return protected_; }
    ListRow* historyRow() const { return history_; }

private:
    ListRow* people_;
    ListRow* swipe_;
    ListRow* protected_;
    ListRow* history_;
};

}  // namespace bn
