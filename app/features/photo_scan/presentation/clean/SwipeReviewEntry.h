#pragma once
// How the swipe review is entered from a tile or a row: without a scan
// result the scan explanation comes first, and the review opens only if the
// asking widget is still there and a result now exists.
#include <QWidget>

#include "app/core/state/ProviderContainer.h"
#include "app/features/photo_scan/presentation/clean/ReviewRoutes.h"

namespace bn {

void enterSwipeReview(ProviderContainer& container, QWidget* context, const ReviewRoutes& routes);

}  // namespace bn
