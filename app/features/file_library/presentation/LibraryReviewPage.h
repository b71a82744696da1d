#pragma once
// The desktop library reviews as pages the shell shows over a destination,
// by their names in bn::library_review.
#include <optional>

#include "app/core/navigation/Navigation.h"
#include "app/core/state/ProviderContainer.h"
#include "app/features/file_library/presentation/DesktopLibraryScreen.h"

namespace bn {

// The screen options of a review name; nullopt for an unknown name.
std::optional<DesktopLibraryScreen::Options> libraryReviewOptions(const QString& review);
// `container` must outlive the pages.
ReviewPageFactory libraryReviewPageFactory(ProviderContainer& container);

}  // namespace bn
