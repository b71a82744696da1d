/*
 * The default link is a null pointer, so readers must check before use.
 */
#include "app/features/desktop/application/DesktopLibraryLink.h"

namespace bn {

const Provider<std::shared_ptr<DesktopLibraryLink>> desktopLibraryLinkProvider{
    "desktopLibraryLink", [](Ref&) { return std::shared_ptr<DesktopLibraryLink>(); }};

}  // namespace bn
