/*
 * Translates review names into screen options and wraps that in a factory that creates the screen.
 */
#include "app/features/file_library/presentation/LibraryReviewPage.h"

namespace bn {

std::optional<DesktopLibraryScreen::Options> libraryReviewOptions(const QString& review)
{
    DesktopLibraryScreen::Options options;
    if (review == library_review::duplicates)
        options.category = DesktopLibraryCategory::Duplicates;
    else if (review == library_review::large)
        options.category = DesktopLibraryCategory::Large;
    else if (review == library_review::inactive)
        options.category = DesktopLibraryCategory::Inactive;
    else if (review == library_review::apps)
        options.category = DesktopLibraryCategory::Apps;
    else if (review == library_review::downloads) {
        // Downloads is not a category of its own but `Large` narrowed by a flag; with that flag
        // `LibraryReview` starts without a minimum size.
        options.category = DesktopLibraryCategory::Large;
        options.downloadsOnly = true;
    } else
        return std::nullopt;
    return options;
}

ReviewPageFactory libraryReviewPageFactory(ProviderContainer& container)
{
    // The returned function keeps only this pointer and does not own the container.
    ProviderContainer* shared = &container;
    return [shared](const QString& review, std::function<void()> back, QWidget* parent) -> QWidget* {
        auto options = libraryReviewOptions(review);
        // An unknown name gives a null page, which the caller has to handle.
        if (!options)
            return nullptr;
        options->onBack = std::move(back);
        return new DesktopLibraryScreen(*shared, std::move(*options), parent);
    };
}

}  // namespace bn
