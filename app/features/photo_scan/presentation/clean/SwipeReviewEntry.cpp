/*
 * Decides whether a request for the swipe review opens it at once, explains the scan first or,
 * while a scan is busy, does nothing.
 */
#include "app/features/photo_scan/presentation/clean/SwipeReviewEntry.h"

#include <QPointer>

#include "app/features/photo_scan/application/ScanController.h"
#include "app/features/photo_scan/presentation/ScanExplanation.h"

namespace bn {

void enterSwipeReview(ProviderContainer& container, QWidget* context, const ReviewRoutes& routes)
{
    if (container.read(scanControllerProvider)->isBusy())
        return;
    if (container.read(scanControllerProvider)->result) {
        follow(routes.openSwipeReview, context);
        return;
    }
    // The asking widget may be deleted before the explanation finishes; the pointer is then null
    // and the route isn't run.
    QPointer<QWidget> asker(context);
    ProviderContainer* owner = &container;
    showScanExplanation(context).then([asker, owner, open = routes.openSwipeReview](const Result<void>&) {
        if (asker && asker->isVisible() && owner->read(scanControllerProvider)->result)
            follow(open, asker);
    });
}

}  // namespace bn
