#pragma once
// How the shell gets its pages: one factory per destination, given the
// named actions a page may call on the shell. Later features replace the defaults.
#include "app/core/navigation/Navigation.h"

namespace bn {

struct ShellPages {
    PageFactory overview;             // "Overview" / "Home"
    PageFactory cleanup;              // "Cleanup" / "Clean"
    PageFactory buildCaches;          // "Build caches" (desktop only)
    PageFactory settings;             // "Settings"
    ReviewPageFactory libraryReview;  // the desktop library reviews, shown over a destination

    // Empty placeholder pages for destinations whose screens are not there yet.
    static ShellPages placeholders();
};

}  // namespace bn
