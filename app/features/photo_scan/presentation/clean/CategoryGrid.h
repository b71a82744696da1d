#pragma once
// The card of the six review categories (in their order, with dividers),
// then the connected tools: contacts, and Gmail only when a Gmail
// configuration is present.
#include <vector>

#include "app/core/state/ProviderContainer.h"
#include "app/core/widgets/Card.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

namespace bn {

class CategoryCard;
class ConnectedTool;

class CategoryGrid : public Card {
    Q_OBJECT
public:
    CategoryGrid(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent = nullptr);

    const std::vector<CategoryCard*>& rows() const { return rows_; }
    CategoryCard* row(CleanupCategory category) const;
    ConnectedTool* contactsTool() const { return contacts_; }
    ConnectedTool* mailTool() const { return mail_; }  // nullptr without a Gmail configuration

private:
    std::vector<CategoryCard*> rows_;
    ConnectedTool* contacts_ = nullptr;
    ConnectedTool* mail_ = nullptr;
};

}  // namespace bn
