#pragma once
// Until the clean screen lands: links under the interim phone scan page that
// open each category screen, the photo review and the people screen over the
// whole window, with a back button that closes them.
#include <QWidget>

#include "app/core/state/ProviderContainer.h"

namespace bn {

QWidget* makeInterimReviewLinks(ProviderContainer& container, QWidget* parent);

}  // namespace bn
