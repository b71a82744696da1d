/*
 * Lays out four tool rows in one card, with dividers between them, and connects each click to its
 * page. The protected and history rows push pages built right here, the people row follows a
 * route, and the swipe row goes through enterSwipeReview(). Two watches keep the card current: the
 * scan state enables or disables the first two rows, and the local data supplies the protected
 * count.
 */
#include "app/features/photo_scan/presentation/clean/LibraryTools.h"
#include "app/core/utils/CountText.h"

#include "app/core/widgets/AppIcon.h"
#include "app/core/widgets/Buttons.h"
#include "app/core/widgets/ListRow.h"
#include "app/core/widgets/PageStack.h"
#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/clean/SwipeReviewEntry.h"
#include "app/features/photo_scan/presentation/library/ProtectedScreen.h"
#include "app/features/photo_scan/presentation/library/ScanHistoryScreen.h"
#include "app/services/LocalDataProviders.h"

namespace bn {

namespace {

ListRow* toolRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    return new ListRow(icon, title, subtitle, new AppIcon(QStringLiteral("chevron_right"), 18), parent);
}

}  // namespace

LibraryTools::LibraryTools(ProviderContainer& container, const ReviewRoutes& routes, QWidget* parent)
    : Card(0, 0, parent)
{
    setObjectName(QStringLiteral("library-tools"));
    people_ = toolRow(QStringLiteral("person_search_outlined"), QStringLiteral("Photos of a person"), QString(), this);
    swipe_ = toolRow(QStringLiteral("swipe_outlined"), QStringLiteral("Swipe review"),
                     QStringLiteral("Left to delete \u00b7 right to keep"), this);
    protected_ = toolRow(QStringLiteral("shield_outlined"), QStringLiteral("Protected"), QString(), this);
    history_ = toolRow(QStringLiteral("history"), QStringLiteral("Recent scans"), QString(), this);
    addWidget(people_);
    addWidget(makeDivider(this));
    addWidget(swipe_);
    addWidget(makeDivider(this));
    addWidget(protected_);
    addWidget(makeDivider(this));
    addWidget(history_);

    // The click handlers keep this address, so the container must outlive the card.
    ProviderContainer* owner = &container;
    // The route is copied into the handler because `routes` is only a reference to the caller's
    // object.
    connect(people_, &ListRow::clicked, this, [this, open = routes.openPeople] { follow(open, this); });
    connect(swipe_, &ListRow::clicked, this, [this, owner, routes] { enterSwipeReview(*owner, this, routes); });
    connect(protected_, &ListRow::clicked, this, [this, owner] { pushPage(this, new ProtectedScreen(*owner)); });
    connect(history_, &ListRow::clicked, this, [this, owner] { pushPage(this, new ScanHistoryScreen(*owner)); });
    // The other two rows are not touched here and stay usable during a scan.
    container.watch(scanControllerProvider, this, [this](const auto& state) {
        people_->setEnabled(!state->isBusy());
        swipe_->setEnabled(!state->isBusy());
    });
    container.watch(localDataProvider, this, [this](const auto& data) {
        // The count is passed on even when it is 0, unlike in ReviewShortcuts, which then hides
        // its line.
        protected_->setSubtitle(countText(data->protectedIds.size(), QStringLiteral("item"), QStringLiteral("items")));
    });
}

}  // namespace bn
