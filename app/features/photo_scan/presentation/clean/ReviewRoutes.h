#pragma once
// The screens the photo review opens that other features build: the shell
// fills these in. Each takes the widget that asks (the new page is pushed on
// its PageStack); an empty route does nothing.
#include <QWidget>
#include <functional>

#include "app/features/photo_scan/domain/CleanupCategory.h"

namespace bn {

struct ReviewRoutes {
    std::function<void(QWidget* context, CleanupCategory category)> openCategory;  // a category's review screen
    std::function<void(QWidget* context)> openSwipeReview;                         // the swipe review
    std::function<void(QWidget* context)> openPeople;                              // photos of a person
    std::function<void(QWidget* context)> openSystemCleanup;                       // "More cleanup"
};

// Runs the route when it is set.
inline void follow(const std::function<void(QWidget*)>& route, QWidget* context)
{
    if (route)
        route(context);
}

}  // namespace bn
